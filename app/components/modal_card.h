#pragma once
// A modal dialog drawn as a rounded card over a dimmed barrier that covers the opener's window, the way
// the terminal's payment dialogs look on the touch screen. A tap on the barrier, like Escape, dismisses the
// dialog only when it is barrier-dismissible.
//
//   auto* d = new ModalCard(opener, /*barrierDismissible=*/false, QSize(1040, 720));
//   auto* l = new QVBoxLayout(d->card());  ...
//   auto r = co_await viewkit::showDialog<Result>(d);

#include <QDialog>
#include <QPointer>

class QFrame;

class ModalCard : public QDialog {
public:
    // maxCard: the card's largest size; the card also stays `margin` from the window's edges.
    ModalCard(QWidget* opener, bool barrierDismissible, QSize maxCard, int margin = 24);

    QFrame* card() const { return card_; }
    // The card takes this height when the window allows (else its content's height, within the limits).
    void setPreferredCardHeight(int h) {
        preferredHeight_ = h;
        placeCard();
    }
    bool barrierDismissible() const { return dismissible_; }
    // The window and the opener's window as one picture (for a look by eye).
    QPixmap grabWithOpener() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void placeCard();

    QPointer<QWidget> openerWindow_;
    QFrame* card_;
    bool dismissible_;
    QSize maxCard_;
    int margin_;
    int preferredHeight_ = 0;
};
