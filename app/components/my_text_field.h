#pragma once
// A single-line filled text field with a floating label: the label sits inside the empty field and moves
// above the text once the field has focus or content; the hint shows only in the focused empty field.
// With `obscure`, typed characters show as "•". It spans its parent's width less 25 px on each side.

#include <QLineEdit>
#include <QString>
#include <QWidget>

class QLabel;

class MyTextField : public QWidget {
    Q_OBJECT
public:
    MyTextField(const QString& hintText, bool obscureText, const QString& labelText, QWidget* parent = nullptr);

    // The field's text controller.
    QLineEdit* lineEdit() const { return edit_; }
    QString text() const { return edit_->text(); }
    void setText(const QString& t) { edit_->setText(t); }
    QString labelText() const;
    QString hintText() const { return hint_; }
    bool isObscured() const { return edit_->echoMode() == QLineEdit::Password; }
    // True when the label is drawn above the text (focus or content).
    bool labelFloats() const { return floating_; }
    // Light forms (onboarding) draw a pale fill and dark text.
    void setLightTone(bool light);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void updateState();
    QRect fieldRect() const;

    QLineEdit* edit_;
    QLabel* label_;
    QString hint_;
    bool floating_ = false;
    bool light_ = false;
};
