#pragma once
// Whether a screen cuts off its own texts, checked on the real widgets at the size they were given.
//
//   testsupport::expectWholeAtEverySize(window, [&] { return page; }, "settings_pos");
//
// resizes the window to 800x600, 1280x720 and 1920x1080 in turn, expects no clipped text on the page and
// saves each grab as settings_pos_<w>x<h>.png; or, step by step:
//
//   EXPECT_EQ(testsupport::clippedWidgets(page), "");

#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace testsupport {

// The window sizes every screen is looked at: a small screen, the usual counter screen, a wide screen.
inline constexpr std::array<QSize, 3> kScreenSizes{QSize(800, 600), QSize(1280, 720), QSize(1920, 1080)};

// "<page>_<width>x<height>", the name of a screen's grab at that size.
QString screenName(const QString& page, QSize size);

// A check of a widget that paints its own text (the generic one cannot see it): why it is cut, or nullopt.
using ClipCheck = std::function<std::optional<std::string>(QWidget*)>;

// Why a visible label or button under `root` (itself included) is cut off, one line each; empty when none is:
// - a label's text wider than the label (taller, for a wrapping label), a button's text or icon larger
//   than the button;
// - a wrapping label narrower than one of its words;
// - a label or button reaching outside any of its ancestors up to `root`, except down a scroll area that
//   scrolls down, or across one that scrolls only across.
// A label that cuts its text with "…" on purpose says so with the property "elides". `extra` checks
// self-painted widgets.
std::string clippedWidgets(QWidget* root, const ClipCheck& extra = {});

// Why `window`, asked to fill a screen of `screen`, does not fit on it (its content needs more room, so
// the window stays larger and the screen cuts it); empty when it fits.
std::string windowOverflow(const QWidget* window, QSize screen);

// At each of kScreenSizes: resizes `window`, lets it lay out, expects it to fit (windowOverflow) and
// clippedWidgets(page()) to be empty
// (page() is asked anew each time: a page may rebuild itself at another size) and saves the window's grab
// as screenName(name, size). The window gets its first size back at the end.
void expectWholeAtEverySize(QWidget* window, const std::function<QWidget*()>& page, const QString& name,
                            const ClipCheck& extra = {});

}  // namespace testsupport
