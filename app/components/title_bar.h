#pragma once
// The bar across the top of a page: a back control, the page's title, and room for the page's own controls
// at its end (row()). Its parts carry the page's objectNames and looks, so each page keeps its own rules.
//
//   auto* bar = new components::TitleBar("Seleccionar Cliente", [this] { pop(); },
//                                        {.bar = "SelectContactTitleBar", .back = "SelectContactBack"});
//   bar->row()->addWidget(saveButton);

#include <QFrame>
#include <QMargins>
#include <QString>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace components {

enum class BackControl {
    Arrow,      // a flat tool button showing "←"
    Icon,       // a flat tool button with the painted back arrow (white)
    PushArrow,  // a push button showing "←", drawn by the page's rules
};

struct TitleBarParts {
    QString bar;  // objectNames; empty: none
    QString back;
    QString title;
    const char* barLook = nullptr;  // looks (see setLook); null: none
    const char* backLook = nullptr;
    const char* titleLook = nullptr;
    const char* backKind = nullptr;  // a push button's "kind" property
    BackControl control = BackControl::Arrow;
    int backSize = 48;  // a tool button's side
    QString backTip;
    int height = 64;  // 0: as tall as its content
    QMargins margins{12, 0, 16, 0};
    int spacing = -1;  // -1: the style's
    // A widget under the back control and the title, inside the bar (a search field); `spacing` apart.
    QWidget* below = nullptr;
};

class TitleBar : public QFrame {
    Q_OBJECT
public:
    TitleBar(const QString& title, std::function<void()> onBack, TitleBarParts parts = {}, QWidget* parent = nullptr);

    QAbstractButton* back() const { return back_; }
    QLabel* title() const { return title_; }
    // The row of the back control and the title: a page adds its own controls after them.
    QHBoxLayout* row() const { return row_; }

private:
    QAbstractButton* back_;
    QLabel* title_;
    QHBoxLayout* row_;
};

}  // namespace components
