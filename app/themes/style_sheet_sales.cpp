// The looks of the POS shell, the sales screen, its options and payment dialogs, and the menu page.
#include "themes/style_sheet_rules.h"

namespace stylesheet {

namespace {

// The menu page ("Menú"): tabs, product selection, request and receive cards on the dark
// ground.
const char* const kMenuPage = R"(
#PosMenuPage { background: @background; }
QPushButton[look="menuTab"] { background: transparent; color: @muted; border: 2px solid @coolGrey600;
    border-radius: 10px; padding: 0 18px; font-size: 16px; }
QPushButton[look="menuTab"][selected="true"] { background: @deepOrange700; color: white;
    border: 2px solid @deepOrange700; font-weight: 700; }
QPushButton#MenuSendRequest, QPushButton#MenuReceiveButton { background: @green800; color: white; border: none;
    border-radius: 10px; padding: 0 20px; font-size: 16px; font-weight: 700; }
QPushButton#MenuReceiveButton { font-size: 15px; }
#MenuSelectionPanel { background: @surface; border-radius: 12px; }
QPushButton#MenuSelectionMinus, QPushButton#MenuSelectionPlus, QPushButton#MenuSelectionRemove {
    background: @coolGrey700; color: white; border: none; border-radius: 8px; font-size: 18px; font-weight: 700; }
QPushButton#MenuSelectionRemove { background: @red800; }
QTextEdit#MenuRequestNote { background: @field; color: white; border-radius: 8px; font-size: 15px; padding: 4px; }
#MenuRequestCard, #MenuReceiveCard { background: @surface; border: 2px solid white; border-radius: 12px; }
#MenuReceiveCard { border-color: @blue; }
#MenuRequestCard[state="pending"] { border-color: @orange600; }
#MenuRequestCard[state="approved"] { border-color: @blue; }
#MenuRequestCard[state="rejected"] { border-color: @red600; }
#MenuRequestCard[state="delivered"] { border-color: @green600; }
#MenuRequestCard[state="shipped"] { border-color: @purple600; }
QLabel[look="menuMessage"] { font-size: 17px; color: @muted; }
QLabel[look="menuError"] { font-size: 17px; color: @red400; }
QLabel[look="menuEmptyIcon"] { font-size: 48px; color: @muted; }
QLabel[look="menuHeading"] { color: white; font-size: 17px; font-weight: 700; }
QLabel[look="menuItemName"] { color: white; font-size: 15px; font-weight: 600; }
QLabel[look="menuItemStock"] { color: @muted; font-size: 13px; }
QLabel[look="menuCardTitle"] { color: white; font-size: 16px; font-weight: 700; border: none; }
QLabel[look="menuCardSubtitle"] { color: white; font-size: 14px; font-weight: 600; border: none; }
QLabel[look="menuCardText"] { color: @coolGrey200; font-size: 14px; border: none; }
QLabel[look="menuCardItem"] { color: white; font-size: 14px; border: none; }
QLabel[look="menuCardStock"] { color: @muted; font-size: 12px; border: none; }
QLabel[look="menuQuantityChip"] { color: white; background: @blue; border-radius: 10px; padding: 3px 10px;
    font-size: 13px; border: none; }
QLabel[look="menuStatusChip"] { color: white; background: white; border-radius: 10px; padding: 3px 12px;
    font-size: 13px; font-weight: 600; border: none; }
QLabel[look="menuStatusChip"][state="pending"] { background: @orange600; }
QLabel[look="menuStatusChip"][state="approved"] { background: @blue; }
QLabel[look="menuStatusChip"][state="rejected"] { background: @red600; }
QLabel[look="menuStatusChip"][state="delivered"] { background: @green600; }
QLabel[look="menuStatusChip"][state="shipped"] { background: @purple600; }
#MenuProductTile { background: @surface; border-radius: 12px; border: 2px solid transparent; }
#MenuProductTile[selected="true"] { border-color: @green800; }
#MenuProductPlaceholder { background: @coolGrey700; border-top-left-radius: 10px; border-top-right-radius: 10px; }
QLabel#MenuProductName { color: white; font-weight: 700; font-size: 14px; }
QLabel#MenuProductPrice { color: @gold; font-size: 14px; font-weight: 600; }
QLabel#MenuProductStock { color: @red400; font-size: 12px; }
QPushButton#MenuProductSelect { background: @deepOrange700; color: white; border: none; border-radius: 6px;
    font-size: 13px; font-weight: 600; }
QPushButton#MenuProductSelect[selected="true"] { background: @green800; }
)";

// The sales screen's frame: header line, customer bar, cart summary, action bar, alerts.
const char* const kSalesScreen = R"(
QToolButton#HomePosRefresh { background: @blueGrey800; border-radius: 22px; border: 1px solid @blueGrey600; }
QToolButton#HomePosRefresh:hover { background: @blueGrey700; }
QLabel[look="posDriveThru"] { color: @slate400; font-size: 13px; }
QLabel[look="posDriveThru"][state="on"] { color: @green400; }
QDialog#CashLimitAlert { background: @surface; }
QLabel[look="posAlertTitle"] { color: white; font-size: 20px; font-weight: bold; }
QLabel[look="posAlertText"] { color: @blueGrey100; font-size: 16px; }
QPushButton#CashLimitAlertOk { background: @gold; color: @background; border: none; border-radius: 8px;
    font-weight: bold; }
QFrame#HomePosCustomerBar { background: @blue/40; border: 1px solid @blue/140; border-radius: 10px; }
#HomePosCustomerName { color: white; font-size: 14px; border: none; background: transparent; }
QFrame#HomePosSummary { background: @surface; border: 1px solid @groundRaised; border-radius: 14px; }
QLabel[look="posSummaryText"] { color: @blueGrey100; font-size: 14px; border: none; background: transparent; }
QLabel[look="posSummaryTotalLabel"] { color: white; font-size: 18px; font-weight: bold; border: none;
    background: transparent; }
QLabel[look="posSummaryTotal"] { color: @gold; font-size: 22px; font-weight: bold; border: none;
    background: transparent; }
QLabel[look="posDollarChip"] { color: @green200; font-size: 12px; font-weight: bold; background: @green600/40;
    border: 1px solid @green600/140; border-radius: 8px; padding: 2px 8px; }
QPushButton#HomePosEmptyCart { background: @red800; color: white; border: none; border-radius: 10px; font-size: 15px;
    font-weight: bold; }
QPushButton#HomePosEmptyCart:pressed { background: @red900; }
QFrame#HomePosActionBar { background: @groundDeep; border-radius: 12px; }
QLabel#LiveClock { color: @blueGrey100; font-size: 14px; font-weight: bold; }
QLabel#HomePosCartEmpty { color: @slate600; font-size: 14px; }
QFrame#HomePosOptionChip { background: @orange500/51; border: 1px solid @orange500/128; border-radius: 8px; }
QLabel#HomePosOptionChipName { color: white; font-size: 12px; border: none; background: transparent; }
QLabel#HomePosOptionChipPrice { color: @orange200; font-size: 12px; font-weight: bold; border: none;
    background: transparent; }
QFrame#PosHeaderBranchChip { background: @blue/40; border: 1px solid @blue/140; border-radius: 10px; }
QFrame#PosHeaderCajaChip { background: @green600/40; border: 1px solid @green600/140; border-radius: 10px; }
#PosHeaderBranchChipText, #PosHeaderCajaChipText { color: white; font-size: 11px; border: none;
    background: transparent; }
QLabel#PosHeaderTitle { color: @gold; font-size: 18px; font-weight: bold; }
QFrame#PosHeaderRule { background: @goldDeep; }
QPushButton#BranchStatusButton { background: @green800; color: white; border: none; border-radius: 10px;
    font-size: 14px; font-weight: bold; padding: 0 18px; }
QPushButton#BranchStatusButton[open="true"] { background: @blueGrey600; }
QLabel#BranchClosedTitle { color: white; font-size: 28px; font-weight: bold; }
QLabel#BranchClosedText { color: @muted; font-size: 16px; }
QPushButton#BranchOpenNowButton { background: @green800; color: white; border: none; border-radius: 12px;
    font-size: 17px; font-weight: bold; padding: 0 28px; }
QWidget#OrderPosItemCard { background: @groundPanel; border-radius: 14px; border: 1px solid @groundRaised; }
QWidget#OrderPosItemCard[editing="true"] { border: 2px solid @amber600; }
QLabel#OrderPosItemPlaceholder { background: @groundRaised; border-radius: 10px; }
#OrderPosItemName { color: white; font-weight: bold; font-size: 14px; }
QLabel[look="posItemCaption"] { color: @muted; font-size: 12px; }
QLabel[look="posItemQuantity"] { color: white; font-size: 18px; font-weight: bold; }
QLabel[look="posItemTotal"] { color: @gold; font-size: 16px; font-weight: bold; }
QToolButton#OrderPosItemAdd, QToolButton#OrderPosItemSubtract, QToolButton#OrderPosItemDelete { background: @green600;
    color: white; border: none; font-weight: bold; font-size: 12px; }
QToolButton#OrderPosItemSubtract { background: @orange600; }
QToolButton#OrderPosItemDelete { background: @red600; }
)";

// The POS shell's side menu.
const char* const kPosShell = R"(
QFrame#PosEmblem { background: @amber800; border-radius: 12px; }
QLabel#PosOrdersBadgeColon { color: white; font-size: 13px; }
QLabel#PosOrdersBadgeCount { background: @amber800; color: white; font-weight: bold; font-size: 13px;
    border-radius: 10px; padding: 2px 7px; }
QFrame#PosMenuHighlight { background: @orange900; border-radius: 12px; }
)";

// The option strip under the product grid: toppings and nested options.
const char* const kOptions = R"(
#OptionStrip { background: @blueGrey900; border-radius: 12px; }
QLabel[look="optionHeading"] { color: @blueGrey50; font-size: 16px; font-weight: 700; background: transparent; }
QLabel[look="optionSubheading"] { color: @blueGrey50; font-size: 14px; font-weight: 700; background: transparent; }
QToolButton#CancelEditButton { color: @blueGrey50; background: @blueGrey700; border: none; border-radius: 18px;
    font-size: 16px; }
QListView#ProductGrid { background: transparent; }
QLabel#CategoryBarEmpty { color: @blueGrey200; font-size: 16px; }
QScrollArea#CategoryBarScroll QScrollBar:horizontal { height: 6px; background: transparent; border: none; margin: 0; }
QScrollArea#CategoryBarScroll QScrollBar::handle:horizontal { background: @grey700; border-radius: 3px; min-width: 40px; }
QScrollArea#CategoryBarScroll QScrollBar::add-line:horizontal, QScrollArea#CategoryBarScroll QScrollBar::sub-line:horizontal { width: 0; border: none; background: none; }
QScrollArea#CategoryBarScroll QScrollBar::add-page:horizontal, QScrollArea#CategoryBarScroll QScrollBar::sub-page:horizontal { background: none; }
QPushButton[look="categoryChip"] { background: @grey800; color: white; border: 1px solid @grey700; border-radius: 22px;
    padding: 0 22px; font-size: 16px; }
QPushButton[look="categoryChip"]:pressed { background: @grey700; }
QPushButton[look="categoryChip"][selected="true"] { background: @gold; color: black; border: 2px solid @goldDeep;
    font-weight: 700; }
#BarcodeScannerWidget { background: @blueGrey900; border-radius: 12px; }
QLabel#ScannerTitle { color: @blueGrey50; font-size: 13px; font-weight: 700; background: transparent; }
QLineEdit#BarcodeField { color: white; background: @blueGrey800; border: 1px solid @blueGrey600; border-radius: 8px;
    padding: 0 12px; font-size: 16px; }
QToolButton#SupplyAddButton { color: white; border: none; border-radius: 16px; font-size: 20px; font-weight: 700; }
QLabel#OptionStripAddIcon { background: @green400; color: @background; border-radius: 11px; font-size: 16px;
    font-weight: 700; }
)";

// The payment dialogs: the modal card and the light payment.
const char* const kPayment = R"(
#ModalCardBody { background: #FFFFFF; border-radius: 16px; }
#LightPaymentModal #TotalHeader { background: @blueGrey900; border-radius: 14px; }
#LightPaymentModal #ReceivedPanel, #LightPaymentModal #CardReferencePanel, #LightPaymentModal #TransferReferencePanel {
    background: @pageLighter; border: 1px solid @blueGrey100; border-radius: 14px; }
#LightPaymentModal #ChangeBanner { background: @green50; border: 1px solid @green300; border-radius: 14px; }
#LightPaymentModal #LightPaymentDetails, #LightPaymentModal #LightPaymentColumn { background: white; }
#LightPaymentModal QScrollArea { background: transparent; }
#LightPaymentModal QPushButton[chip="true"] { background: @fieldLight; color: @blueGrey800; border: 1px solid @blueGrey100;
    border-radius: 12px; font-size: 16px; font-weight: 600; padding: 0 6px; }
#LightPaymentModal QPushButton[chip="true"]:pressed { background: @grey300; }
#LightPaymentModal QPushButton[chip="true"][selected="true"] { background: @gold; color: @textDark;
    border: 2px solid @goldDeep; font-weight: 700; }
#LightPaymentModal QPushButton[quick="true"] { background: @blue50; color: @blue900; border: 1px solid @blue200;
    border-radius: 10px; font-size: 17px; font-weight: 700; }
#LightPaymentModal QPushButton[quick="true"]:pressed { background: @blue100; }
#LightPaymentModal #CancelButton { background: white; color: @blueGrey800; border: 1px solid @blueGrey300;
    border-radius: 12px; font-size: 18px; }
#LightPaymentModal #CancelButton:pressed { background: @blueGrey50; }
#LightPaymentModal #ConfirmButton { background: @green800; color: white; border: none; border-radius: 12px;
    font-size: 19px; font-weight: 700; }
#LightPaymentModal #ConfirmButton:pressed { background: @green900; }
#LightPaymentModal #ConfirmButton:disabled { background: @blueGrey200; color: @blueGrey50; }
)";

// The cash count dialogs (cash received, change given).
const char* const kCashCount = R"(
QLabel[look="countText"] { font-size: 16px; font-weight: 400; color: @textDark; }
QLabel[look="countNote"] { font-size: 16px; font-weight: 400; color: @blueGrey600; }
QLabel[look="countHeading"] { font-size: 16px; font-weight: 700; color: @textDark; }
QLabel[look="countStrong"] { font-size: 18px; font-weight: 700; color: @textDark; }
QLabel[look="countTitle"] { font-size: 24px; font-weight: 700; color: @textDark; }
QLabel[look="countDueLabel"] { font-size: 16px; font-weight: 700; color: @blue800; }
QLabel[look="countDueAmount"] { font-size: 34px; font-weight: 700; color: @blue900; }
QLabel[look="countDueNote"] { font-size: 16px; font-weight: 400; color: @blue800; }
QLabel[look="countChangeLabel"] { font-size: 18px; font-weight: 700; color: @blueGrey800; }
QLabel[look="countChangeAmount"] { font-size: 44px; font-weight: 700; color: @green800; }
QLabel[look="countEntered"] { font-size: 20px; font-weight: 700; color: @red800; }
QLabel[look="countDifference"] { font-size: 22px; font-weight: 700; color: @red800; }
QLabel[look="countEntered"][state="ok"], QLabel[look="countDifference"][state="ok"] { color: @green800; }
QLabel[look="countDialogIcon"] { background: @green800; color: white; border-radius: 20px; font-size: 22px;
    font-weight: 700; }
QLabel[look="countDialogIcon"][state="received"] { background: @blue800; }
QLabel[look="countCurrency"] { background: @blue; color: white; border-radius: 16px; font-weight: 700;
    font-size: 13px; }
QLabel[look="countCurrency"][state="dollar"] { background: @green800; }
QFrame[look="countRow"] { background: @pageLighter; border-radius: 10px; }
QLineEdit[look="countField"] { font-size: 18px; border: 1px solid @blueGrey200; border-radius: 8px;
    background: white; }
QPushButton[look="countMinus"], QPushButton[look="countPlus"] { background: @red600; color: white; border: none;
    border-radius: 22px; font-size: 22px; font-weight: 700; }
QPushButton[look="countPlus"] { background: @green600; }
QPushButton[look="countMinus"]:pressed, QPushButton[look="countPlus"]:pressed { background: @blueGrey800; }
QDialog[look="cashCount"] #DuePanel { background: @blue50; border: 1px solid @blue200; border-radius: 12px; }
QDialog[look="cashCount"] #SummaryPanel, QDialog[look="cashCount"] #StatusPanel { background: @grey50;
    border: 1px solid @blueGrey100; border-radius: 12px; }
QDialog[look="cashCount"] QFrame#SummaryRule { color: @blueGrey100; }
QDialog[look="cashCount"] QTabWidget#CountTabs QTabBar::tab { min-width: 120px; min-height: 40px; font-size: 16px;
    font-weight: 600; }
QDialog[look="cashCount"] QPushButton#CloseButton { border: none; font-size: 22px; color: @blueGrey700;
    border-radius: 22px; }
QDialog[look="cashCount"] QPushButton#CloseButton:pressed { background: @blueGrey50; }
QDialog[look="cashCount"] QPushButton#CancelButton { font-size: 18px; border: 1px solid @blueGrey300;
    border-radius: 10px; background: white; color: @blueGrey800; padding: 0 28px; }
QDialog[look="cashCount"] QPushButton#ConfirmButton { font-size: 18px; font-weight: 700; color: white;
    background: @green800; border: none; border-radius: 10px; padding: 0 32px; }
QDialog[look="cashCount"] QPushButton#ConfirmButton:disabled { background: @blueGrey200; color: @blueGrey50; }
)";

// The kitchen order's details (reference and notes).
const char* const kOrderDetails = R"(
#OrderDetailsDialog QLabel#OrderDetailsTitle { font-size: 20px; font-weight: 700; color: @textDark; }
#OrderDetailsDialog #OrderDetailsContent { background: white; }
QLabel[look="orderDetailsCaption"] { color: @blueGrey600; font-size: 13px; }
#OrderDetailsDialog QLineEdit#ReferenceField { font-size: 18px; border: 1px solid @blueGrey200; border-radius: 8px;
    padding: 0 10px; }
#OrderDetailsDialog QPlainTextEdit#NotesField { font-size: 16px; border: 1px solid @blueGrey200; border-radius: 8px; }
QPushButton[look="prefixChip"] { background: @fieldLight; color: @blueGrey800; border: 1px solid @blueGrey100;
    border-radius: 20px; font-size: 14px; }
QPushButton[look="prefixChip"][selected="true"] { background: @amber200; color: @textDark; border: 2px solid @amber600;
    font-weight: 700; }
QPushButton[look="refKey"], QPushButton[look="refKeyWord"] { background: @blueGrey50; color: @blueGrey900; border: none;
    border-radius: 10px; font-size: 20px; font-weight: 700; }
QPushButton[look="refKeyWord"] { font-size: 15px; }
QPushButton[look="refKey"]:pressed, QPushButton[look="refKeyWord"]:pressed { background: @blueGrey100; }
#OrderDetailsDialog QPushButton#CancelButton { border: none; color: @blueGrey700; font-size: 16px; padding: 0 16px; }
#OrderDetailsDialog QPushButton#SendButton { background: @blue; color: white; border: none; border-radius: 10px;
    font-size: 16px; font-weight: 700; padding: 0 22px; }
)";

}  // namespace

// Joins the seven blocks above into one sheet, built anew on each call. Three dialogs have a
// `CancelButton` and two a `ConfirmButton`, each with its own look, so those rules begin with the
// dialog: `#LightPaymentModal`, `QDialog[look="cashCount"]` or `#OrderDetailsDialog`. Dropping
// that prefix would let one dialog's rule reach the others. Most `look` rules have no such prefix
// and apply wherever a widget carries the value, so a new `look` name must not clash with one used
// by another screen family.
QString sales() {
    // Each block is converted by itself, so a colour mark must be complete within its block. Rule
    // order inside a block matters where selectors weigh the same: the add, subtract and delete
    // buttons of a cart item first share a green background, and the later single rules turn
    // subtract orange and delete red. Moved above the shared rule, they would lose to it. State
    // rules such as `[state="ok"]` on the count labels win by their extra attribute instead, so
    // there the plain rule is the fallback: a difference stays red until its state is "ok".
    return withPalette(kMenuPage) + withPalette(kSalesScreen) + withPalette(kPosShell) + withPalette(kOptions) +
           withPalette(kPayment) + withPalette(kCashCount) + withPalette(kOrderDetails);
}

}  // namespace stylesheet
