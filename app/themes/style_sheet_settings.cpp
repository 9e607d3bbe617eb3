// The looks of "Ajustes", the printer pages and the update dialog.
#include "themes/style_sheet_rules.h"

namespace stylesheet {

namespace {

// "Ajustes" and the printer page: their rules reach only their own widgets (and the dialogs they open).
const char* const kSettingsPages = R"(
QWidget#SettingsPos { background: @pageGrey; }
#SettingsPos QFrame#settingsTitleBar { background: #FFFFFF; border-bottom: 1px solid @hairline; }
#SettingsPos QLabel#settingsTitle { font-size: 22px; font-weight: 600; color: @textDark; }
#SettingsPos QFrame[card="section"] { background: #FFFFFF; border: 1px solid @hairline; border-radius: 12px; }
#SettingsPos QLabel[look="cardTitle"] { font-size: 18px; font-weight: 600; color: @textDark; }
#SettingsPos QLabel[look="title"] { font-size: 16px; color: @textDark; }
#SettingsPos QLabel[look="sub"] { font-size: 13px; color: @coolGrey400; }
#SettingsPos QLabel[look="help"] { font-size: 13px; color: @coolGrey400; }
#SettingsPos QLabel[look="blocked"] { font-size: 13px; color: @red700; }
#SettingsPos QLabel[look="restricted"] { font-size: 14px; color: @red700; font-weight: 700; }
#SettingsPos QFrame[role="divider"] { background: @coolGrey100; max-height: 1px; min-height: 1px; border: none; }
#SettingsPos QComboBox { min-height: 44px; font-size: 15px; padding: 0 10px; border: 1px solid @coolGrey200; border-radius: 8px; background: #FFFFFF; color: @textDark; }
#SettingsPos QComboBox::drop-down { border: none; width: 30px; }
#SettingsPos QComboBox QAbstractItemView { background: #FFFFFF; color: @textDark; border: 1px solid @coolGrey200; outline: none;
    selection-background-color: @blueTint; selection-color: @textDark; font-size: 15px; }
#SettingsPos QComboBox QAbstractItemView::item { min-height: 40px; padding: 0 10px; }
#SettingsPos QComboBox:disabled { color: @red700; background: @paneWhite; }
#SettingsPos QPushButton { min-height: 48px; padding: 0 18px; font-size: 15px; border-radius: 8px; border: 1px solid @coolGrey200; background: #FFFFFF; color: @textDark; }
#SettingsPos QPushButton[kind="primary"] { background: @blue700; color: white; border: none; }
#SettingsPos QPushButton[kind="link"] { min-height: 32px; border: none; background: transparent; color: @coolGrey300; font-size: 13px; }
#SettingsPos QPushButton[kind="tool"] { min-width: 48px; max-width: 48px; padding: 0; font-size: 20px; border: none; background: transparent; }
#SettingsPos QPushButton#saveSettingsButton[unsaved="true"] { background: @amber50; border: 2px solid @amber200; }
#SettingsPos QLabel[look="unsaved"] { font-size: 13px; color: @burntAmber; }
#SettingsPos QFrame[role="tile"] { background: #FFFFFF; border: 1px solid @hairline; border-radius: 12px; }
#SettingsPos QFrame[role="tile"]:hover { background: @tileHover; }
#SettingsPos QLabel[look="tileTitle"] { font-size: 17px; font-weight: 600; color: @textDark; }
#SettingsPos QCheckBox { spacing: 0; }
#SettingsPos QCheckBox::indicator { width: 52px; height: 30px; border-radius: 15px; }
#SettingsPos QCheckBox::indicator:unchecked { background: @coolGrey200; }
#SettingsPos QCheckBox::indicator:checked { background: @blue700; }
QWidget#settingsContent { background: @pageGrey; }
#SettingsPos QPushButton[look="settingsTile"] { min-height: 72px; background: #FFFFFF; border: 1px solid @hairline; border-radius: 12px; text-align: left; }
#SettingsPos QPushButton[look="settingsTile"]:pressed { background: @tilePressed; }
QLabel#rawProfileTitle { font-size: 18px; font-weight: 600; }

QWidget#PrinterCategoryConfigPage { background: @pageGrey; }
#PrinterCategoryConfigPage QFrame#titleBar { background: #FFFFFF; border-bottom: 1px solid @hairline; }
#PrinterCategoryConfigPage QLabel#pageTitle { font-size: 22px; font-weight: 600; color: @textDark; }
#PrinterCategoryConfigPage QFrame[card="section"] { background: #FFFFFF; border: 1px solid @hairline; border-radius: 12px; }
#PrinterCategoryConfigPage QLabel[look="sectionTitle"] { font-size: 19px; font-weight: 600; color: @textDark; }
#PrinterCategoryConfigPage QFrame[card="item"] { background: @paneWhite; border: 1px solid @coolGrey100; border-radius: 10px; }
#PrinterCategoryConfigPage QLabel[look="itemTitle"] { font-size: 17px; font-weight: 600; color: @textDark; }
#PrinterCategoryConfigPage QLabel[look="itemSub"] { font-size: 14px; color: @coolGrey500; }
#PrinterCategoryConfigPage QLabel[look="unassigned"] { font-size: 14px; color: @coolGrey300; }
#PrinterCategoryConfigPage QLabel[look="assigned"] { font-size: 14px; color: @green800; font-weight: 600; }
#PrinterCategoryConfigPage QLabel[look="empty"] { font-size: 16px; color: @coolGrey500; }
#PrinterCategoryConfigPage QLabel[look="error"] { font-size: 16px; color: @red700; }
#PrinterCategoryConfigPage QPushButton { min-height: 48px; padding: 0 20px; font-size: 16px; border-radius: 8px; }
#PrinterCategoryConfigPage QPushButton[kind="primary"] { background: @blue700; color: white; border: none; }
#PrinterCategoryConfigPage QPushButton[kind="primary"]:pressed { background: @bluePressed; }
#PrinterCategoryConfigPage QPushButton[kind="icon"] { min-width: 48px; max-width: 48px; padding: 0; font-size: 20px; background: @blueTint; border: none; color: @blue700; }
#PrinterCategoryConfigPage QPushButton[kind="danger"] { min-width: 48px; max-width: 48px; padding: 0; font-size: 20px; background: @redTint; border: none; color: @red700; }
#PrinterCategoryConfigPage QPushButton#backButton { min-width: 48px; max-width: 48px; padding: 0; font-size: 22px; background: transparent; border: none; }
#PrinterCategoryConfigPage QWidget#content { background: @pageGrey; }
#PrinterCategoryConfigPage QDialog[look="printerDialog"] { background: #FFFFFF; }
#PrinterCategoryConfigPage QDialog[look="printerDialog"] QLabel { font-size: 16px; color: @textDark; }
#PrinterCategoryConfigPage QDialog[look="printerDialog"] QLabel[look="dialogTitle"] { font-size: 20px; font-weight: 600; }
#PrinterCategoryConfigPage QDialog[look="printerDialog"] QComboBox, #PrinterCategoryConfigPage QDialog[look="printerDialog"] QLineEdit { min-height: 44px; font-size: 16px; padding: 0 10px; border: 1px solid @coolGrey200; border-radius: 8px; }
#PrinterCategoryConfigPage QDialog[look="printerDialog"] QPushButton { min-height: 48px; min-width: 110px; padding: 0 18px; font-size: 16px; border-radius: 8px; border: 1px solid @coolGrey200; background: #FFFFFF; }
#PrinterCategoryConfigPage QDialog[look="printerDialog"] QPushButton[kind="primary"] { background: @blue700; color: white; border: none; }
#PrinterCategoryConfigPage QDialog[look="printerDialog"] QPushButton[kind="danger"] { background: @red700; color: white; border: none; }
)";

// Most of these rules match by object name alone, with no page in front, so they hold wherever the
// dialog is opened from. A label or button that loses its object name falls back to the default
// look without any message. The two buttons share one rule for size and font, and then each has
// its own colours. The minimum height counts the content only, so the 2px border brings Later to
// at least 52px. The @ names are not Qt syntax: the text must pass through withPalette before Qt
// can read it.
const char* const kUpdateDialog = R"(
#WindowsUpdateDialog { background: #FFFFFF; }
QLabel#WindowsUpdateTitle { font-size: 20px; font-weight: 700; color: @textDark; }
QLabel#WindowsUpdateVersion { font-size: 16px; color: @textDark; }
QLabel#WindowsUpdateDate { font-size: 15px; color: @coolGrey600; }
QLabel#WindowsUpdateNewsTitle { font-size: 16px; font-weight: 700; color: @textDark; padding-top: 8px; }
QLabel#WindowsUpdateChangelog { font-size: 15px; color: @coolGrey700; }
QPushButton#WindowsUpdateLater, QPushButton#WindowsUpdateDownload { min-height: 48px; padding: 0 20px; font-size: 16px;
    font-weight: 600; border-radius: 10px; }
QPushButton#WindowsUpdateLater { background: #FFFFFF; color: @textDark; border: 2px solid @coolGrey200; }
QPushButton#WindowsUpdateDownload { background: @blue800; color: white; border: none; }
)";

}  // namespace

// Each sheet gets its colours before the two are joined, and on equal specificity the later rule
// wins. In the printer dialogs a plain QPushButton rule carries the page id, one attribute and two
// types, which outranks the page's own kind="primary" rule with one type; that is why the dialog
// block states its primary look again. The looks keyed on properties such as unsaved="true" are
// matched when a widget is polished, so code that changes such a property later has to repolish
// the widget. The switch is a pill because its radius, 15px, is half its 30px height.
QString settings() { return withPalette(kSettingsPages) + withPalette(kUpdateDialog); }

}  // namespace stylesheet
