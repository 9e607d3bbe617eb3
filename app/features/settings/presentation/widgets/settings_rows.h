#pragma once
// What the settings cards are made of: a card with a header above its rows, a row (title, smaller grey
// subtitle, an optional control at its end), a switch, a divider between rows, and a button in one of the
// page's looks. The looks come from the settings rules of the style sheet.

#include <QFrame>
#include <QString>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace settingsview {

// A card with a header (symbol and title) above its rows; the rows go into rows().
class SectionCard : public QFrame {
public:
    SectionCard(const QString& title, const QString& objectName, QWidget* parent = nullptr);
    QVBoxLayout* rows() const { return rows_; }

private:
    QVBoxLayout* rows_;
};

// One row: title, a smaller grey subtitle (objectName "subtitle"), and an optional control at its end.
QWidget* settingItem(const QString& title, const QString& subtitle, QWidget* trailing = nullptr);
QCheckBox* switchControl(const QString& name, bool on);
QFrame* divider();
// A button with the page's look `kind` ("tool", "link", "primary", or none) and the objectName `name`.
QPushButton* button(const QString& text, const char* kind, const QString& name);
// Takes every row out of `layout` (each is deleted once control is back in the event loop).
void clearRows(QVBoxLayout* layout);

}  // namespace settingsview
