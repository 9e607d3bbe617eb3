#pragma once
// The sales screen's header: the greeting (gold, bold, two lines at most) and the location chips (blue
// branch chip, green register chip, from the subtitle split at " | "), side by side 3 : 2 when the
// screen is at least 600 px wide and stacked below that; then the extra content and a thin gold rule.

#include <QString>
#include <QWidget>

#include <utility>

class QBoxLayout;

class PosHeader : public QWidget {
public:
    PosHeader(const QString& title, const QString& subtitle, QWidget* extra, QWidget* parent = nullptr);

    // The texts of the branch chip and of the register chip; an empty text leaves its chip out.
    static std::pair<QString, QString> locationChips(const QString& subtitle);

    // The side-by-side arrangement from 600 logical pixels of screen width.
    static bool wideScreen(int screenWidth) { return screenWidth >= 600; }
    void setWide(bool wide);
    bool isWide() const { return wide_; }

private:
    QWidget* titleSection_;
    QWidget* chips_;
    QBoxLayout* top_;
    bool wide_ = true;
};
