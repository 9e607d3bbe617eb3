#pragma once
// The pieces the menu page's tabs share: their labels, the centred messages and waiting indicator, the
// scrolling lists on the page's dark ground, the request cards' frame, and the area that shows a tab's
// list or the message of the state at hand.

#include <QString>
#include <QWidget>

#include <string>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
struct ProductRequest;

namespace menuviews {

QString q(const std::string& s);
// The page's waiting indicator, centred.
QWidget* spinner();
// A centred text: the tab's message for a state without a list.
QWidget* message(const QString& text, const char* name, const char* look = "menuMessage");
// `host` (its layout's rows) scrolling over the page's dark ground.
QScrollArea* scrollAround(const char* name, QWidget* host);
QPushButton* smallButton(const QString& text, const char* name);

// A request's card: its frame and the column its lines go into.
QVBoxLayout* cardColumn(QFrame* card, const char* name, const ProductRequest& r);
// Under a card's title: when, the notes (when there are any) and the heading of its products.
void addCardLines(QVBoxLayout* col, const QString& when, const ProductRequest& r, const QString& heading);

// Shows either the tab's list, kept with its rows and scroll position while the tab lives, or a passing
// view made for the current state (a waiting indicator, a message), which leaves the tree when replaced.
class StateArea : public QWidget {
public:
    explicit StateArea(QWidget* list, QWidget* parent = nullptr);
    void showList();
    void showPassing(QWidget* view);
    bool showsList() const;

private:
    void dropPassing();

    QStackedLayout* stack_;
    QWidget* list_;
    QWidget* passing_ = nullptr;
};

}  // namespace menuviews
