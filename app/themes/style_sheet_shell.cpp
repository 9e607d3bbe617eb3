// The looks of the dashboard, the drawer and the pieces every screen shares.
#include "themes/style_sheet_rules.h"

namespace stylesheet {

namespace {

// The dashboard: title bar, header card with the branch selector, quick-access cards.
const char* const kDashboard = R"(
QWidget#DashboardTitleBar { background: @surface; border-bottom: 1px solid @groundRaised; }
QLabel#DashboardTitle { color: white; font-size: 19px; font-weight: bold; }
QFrame#DashboardMenuRule { background: @groundHigh; }
QFrame#DashboardHeader { background: @surface; border-radius: 16px; border: 1px solid @groundRaised; }
QFrame#DashboardAvatar { background: @field; border-radius: 32px; border: none; }
QLabel#DashboardWelcome { color: white; font-size: 22px; font-weight: bold; border: none; }
QLabel#DashboardOrganization { color: @muted; font-size: 15px; border: none; }
#DashboardBranchSelector { border: none; }
QLabel#DashboardBranchLabel { color: @text; font-size: 15px; }
QLabel[look="dashboardCaption"] { color: @muted; font-size: 15px; }
QComboBox#DashboardBranchCombo { background: @field; color: white; border: 1px solid @groundHigher; border-radius: 8px;
    padding: 0 12px; font-size: 15px; }
QComboBox#DashboardBranchCombo:disabled { color: @mutedDim; }
QComboBox#DashboardBranchCombo::drop-down { border: none; width: 30px; }
QComboBox#DashboardBranchCombo QAbstractItemView { background: @field; color: white;
    selection-background-color: @goldDeep; }
QLabel#DashboardQuickAccess { color: white; font-size: 18px; font-weight: bold; }
QFrame#DashboardInfo { background: @blue/38; border: 1px solid @blue/110; border-radius: 12px; }
QLabel#DashboardInfoText { color: @blue100; font-size: 14px; border: none; }
)";

}  // namespace

// Order matters for the number pad: :disabled weighs the same as [kind="amber"] or
// [kind="primary"], so a disabled coloured key turns grey only because that rule comes last. The
// darkList selector goes two child levels down, to the viewport and the widget inside it, since
// either would otherwise paint over the dark ground. Giving add-line and sub-line no height
// removes the arrows, and the handle's 4px radius is half the 8px bar. Notes inside the string
// must use the slash-star form, because Qt style sheets have no line comments.
QString shell() {
    return withPalette(kDashboard) + withPalette(R"(
QScrollArea[look="transparent"] { background: transparent; }

/* The drawer. */
QFrame#DrawerStoreIcon { background: @field; border-radius: 14px; }
QLabel#DrawerUserName { color: white; font-size: 17px; font-weight: bold; }
QLabel#DrawerBranchName { color: @muted; font-size: 14px; }
QFrame#DrawerDivider { background: @white/40; }

/* The confirmation dialog. */
QDialog#ConfirmDialog { background: @surface; }
QDialog#ConfirmDialog QLabel#ConfirmDialogTitle { color: white; font-size: 20px; font-weight: bold; }
QDialog#ConfirmDialog QLabel#ConfirmDialogText { color: @muted; font-size: 15px; }
QDialog#ConfirmDialog QPushButton#ConfirmDialogCancel { color: white; background: transparent; border: 1px solid @groundTop; border-radius: 8px;
    font-size: 15px; padding: 0 16px; }
QDialog#ConfirmDialog QPushButton#ConfirmDialogAccept { color: white; border: none; border-radius: 8px; font-size: 15px; font-weight: bold;
    padding: 0 16px; }

/* The number pad: digits, amber edit keys, gold action keys. */
QPushButton[look="numpadKey"] { border-radius: 10px; background: @blueGrey50; color: @textDark; }
QPushButton[look="numpadKey"][kind="amber"] { background: @amber100; color: @orange900; }
QPushButton[look="numpadKey"][kind="primary"] { background: @gold; color: @background; }
QPushButton[look="numpadKey"]:disabled { background: @keyDisabled; color: @keyDisabledText; }
QLabel#NumpadSubmitCaption { font-size: 11px; font-weight: bold; color: @background; background: transparent; }

/* A list on a dark ground: clear, with a thin scroll bar and no arrows. */
QScrollArea[look="darkList"], QScrollArea[look="darkList"] > QWidget > QWidget { background: transparent; }
QScrollArea[look="darkList"] QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollArea[look="darkList"] QScrollBar::handle:vertical { background: @groundHigh; border-radius: 4px;
    min-height: 24px; }
QScrollArea[look="darkList"] QScrollBar::add-line:vertical, QScrollArea[look="darkList"] QScrollBar::sub-line:vertical {
    height: 0; }
QScrollArea[look="darkList"] QScrollBar::add-page:vertical, QScrollArea[look="darkList"] QScrollBar::sub-page:vertical {
    background: none; }
)");
}

}  // namespace stylesheet
