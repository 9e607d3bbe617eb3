// The screen check every screen test runs (tests/support/clipping.h): each kind of cut it must see, and the
// sideways strip it must let be.
#include "support/clipping.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Handling one event can post others, such as a layout request after a show, so several passes are
// made before anything is measured. processEvents returns once nothing is pending, so no time is
// waited for here.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A page 400 wide holding a scroll area whose content is a label `wide` pixels wide.
std::unique_ptr<QWidget> pageWithScroll(Qt::ScrollBarPolicy down, int wide) {
    auto page = std::make_unique<QWidget>();
    auto* col = new QVBoxLayout(page.get());
    auto* area = new QScrollArea;
    // The content follows the viewport's width but not below its own minimum. With a label of 900
    // in a page of 400 it stays wider than the viewport; with one of 100 it fits.
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(down);
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    auto* label = new QLabel("Hamburguesa");
    label->setObjectName("wideLabel");
    label->setMinimumWidth(wide);
    inner->addWidget(label);
    area->setWidget(content);
    col->addWidget(area);
    page->resize(400, 300);
    page->show();
    settle();
    return page;
}

TEST(ClippingCheck, SeesEachKindOfCut) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> make;
        // It is searched for as a substring, so the rest of the report may differ; when it is
        // empty, the whole report must be empty.
        std::string cut;  // a part of the report, or empty when nothing is cut
    };
    const std::vector<Case> cases{
        {"a list that scrolls down, wider than its area", [] { return pageWithScroll(Qt::ScrollBarAsNeeded, 900); },
         "wideLabel \"Hamburguesa\": inside QWidget, which reaches"},
        {"a strip that scrolls only across", [] { return pageWithScroll(Qt::ScrollBarAlwaysOff, 900); }, ""},
        {"a list that fits across", [] { return pageWithScroll(Qt::ScrollBarAsNeeded, 100); }, ""},
        {"a wrapped text squeezed in height",
         [] {
             auto page = std::make_unique<QWidget>();
             auto* label = new QLabel("No hay solicitudes disponibles", page.get());
             label->setObjectName("squeezed");
             label->setWordWrap(true);
             // The label is in no layout, so this size holds. At 80 wide the sentence needs
             // several lines, and 12 pixels of height cannot show them.
             label->setGeometry(0, 0, 80, 12);
             page->resize(300, 200);
             page->show();
             settle();
             return page;
         },
         "squeezed \"No hay solicitudes disponibles\": wrapped text cut at the bottom"},
        {"a wrapped text narrower than one of its words",
         [] {
             auto page = std::make_unique<QWidget>();
             auto* label = new QLabel("Terminadas / Por Pagar", page.get());
             label->setObjectName("narrow");
             label->setWordWrap(true);
             // The height is ample, so only the width is at stake: wrapping breaks between words,
             // and "Terminadas" alone needs more than 30 pixels.
             label->setGeometry(0, 0, 30, 200);
             page->resize(300, 300);
             page->show();
             settle();
             return page;
         },
         "narrow \"Terminadas / Por Pagar\": a word wider than the label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = c.make();
        const std::string report = testsupport::clippedWidgets(page.get());
        if (c.cut.empty())
            EXPECT_EQ(report, "");
        else
            EXPECT_NE(report.find(c.cut), std::string::npos) << report;
    }
}

// A window whose content needs more room than the screen stays larger than asked: the screen cuts it.
TEST(ClippingCheck, SeesAWindowLargerThanTheScreen) {
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* content = new QLabel("Catálogo  Solicitar Productos  Recibir Pedido  Enviar Solicitud");
    content->setMinimumWidth(900);
    col->addWidget(content);
    window.show();
    // The layout's minimum, the label's 900 plus the margins, wins over the 800 asked for, so the
    // window stays too wide.
    window.resize(800, 600);
    settle();
    const std::string report = testsupport::windowOverflow(&window, QSize(800, 600));
    EXPECT_NE(report.find("on a 800x600 screen"), std::string::npos) << report;
    content->setMinimumWidth(500);
    // The layout must take in the new minimum first; a resize before that could still be held at
    // the old one.
    settle();
    // A smaller minimum does not shrink a window by itself, so the size is asked for again.
    window.resize(800, 600);
    settle();
    EXPECT_EQ(testsupport::windowOverflow(&window, QSize(800, 600)), "");
}

}  // namespace
