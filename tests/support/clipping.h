#pragma once
// Whether a screen cuts off its own texts, checked on the real widgets at the size they were given.
//
//   for (QSize size : testsupport::kScreenSizes) {
//       window.resize(size);
//       EXPECT_EQ(testsupport::clippedWidgets(page), "") << size.width() << "x" << size.height();
//       testsupport::saveScreen(&window, testsupport::screenName("settings_pos", size));
//   }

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
// - a label or button reaching outside any of its ancestors up to `root`, except along the direction in
//   which a scroll area scrolls it.
// Texts a widget elides on purpose are already short enough to fit. `extra` checks self-painted widgets.
std::string clippedWidgets(QWidget* root, const ClipCheck& extra = {});

}  // namespace testsupport
