#pragma once
// Pictures of screens for a look by eye: every screen test saves its grabs here, never elsewhere.
//
//   testsupport::saveScreen(page, "login_page_1280x720");   // -> $CORVANE_SCREENS_DIR/login_page_1280x720.png
//
// The folder is $CORVANE_SCREENS_DIR, else <build>/screens; it is made when missing.

#include <QString>

class QPixmap;
class QWidget;

namespace testsupport {

QString screensDir();
// Lets pending layout and paint events run, grabs the widget and saves it as <name>.png; false on failure.
bool saveScreen(QWidget* widget, const QString& name);
// Saves a picture already taken (a dialog grabbed with what it covers, say) as <name>.png.
bool saveScreen(const QPixmap& picture, const QString& name);

}  // namespace testsupport
