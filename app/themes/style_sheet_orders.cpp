// The looks of the orders view, the cancel dialog, the contact pickers and the invoice page.
#include "themes/style_sheet_rules.h"

namespace stylesheet {

namespace {

// The cancel dialog: reason chips and the notice of what the cancellation does.
const char* const kCancelDialog = R"(
QDialog#CancelOrderDialog { background: white; }
#CancelOrderDialog QScrollArea, #CancelOrderDialog QScrollArea > QWidget > QWidget { background: white; }
#CancelOrderDialog QPushButton[chip="true"] { border: 2px solid @blueGrey100; border-radius: 20px; padding: 8px 16px;
    background: @grey100; color: @grey900; font-size: 14px; min-height: 24px; }
#CancelOrderDialog QPushButton[chip="true"]:checked { background: @red50; border: 2px solid @red700; color: @red900; }
#CancelOrderDialog QPushButton#abortCancelButton { border: none; color: @grey800; font-size: 15px; padding: 10px 18px; }
#CancelOrderDialog QPushButton#confirmCancelButton { background: @red700; color: white; border: none;
    border-radius: 8px; font-size: 15px; font-weight: 600; padding: 10px 18px; }
#CancelOrderDialog QPushButton#confirmCancelButton:disabled { background: @grey300; color: @grey500; }
QLabel#cancelDialogTitle { font-size: 20px; font-weight: 600; color: @grey900; }
QLabel#cancelCurrentStatus { font-size: 12px; color: @grey700; }
QFrame#cancelExplanationBox { background: @amber50; border: 1px solid @amber200; border-radius: 8px; }
QFrame#cancelExplanationBox[refund="true"] { background: @red50; border: 1px solid @red200; }
QFrame#cancelExplanationBox QLabel { color: @ochre; }
QFrame#cancelExplanationBox[refund="true"] QLabel { color: @red900; }
QLabel#cancelExplanation { font-size: 14px; }
)";

// An order's card in the orders view: its border says takeaway or not, the status badge its column.
const char* const kOrderCard = R"(
QFrame[orderCard="true"] { background: white; border: 2px solid @green800; border-radius: 12px; }
QFrame[orderCard="true"][takeaway="true"] { border-color: @orange700; }
QToolButton[look="orderIconButton"] { border-radius: 22px; }
QToolButton[look="orderIconButton"]:hover { background: @grey200; }
QToolButton[look="orderIconButton"]:pressed { background: @grey300; }
QFrame[look="orderRule"] { color: @grey300; background: @grey300; }
#orderClient { color: @blueGrey800; font-size: 14px; font-weight: 600; }
#orderSource { color: @grey600; font-size: 13px; }
QLabel#orderTable { background: @blue50; color: @blue900; border-radius: 8px; padding: 6px 10px; font-size: 14px;
    font-weight: 600; }
QLabel#orderNotes { color: @deepOrange700; font-size: 14px; font-weight: 600; }
QLabel[look="orderProductsCount"] { font-size: 14px; color: @grey800; }
QLabel[look="orderNumber"] { font-size: 20px; font-weight: 700; color: @grey900; }
QLabel[look="orderMeta"] { font-size: 13px; color: @grey700; }
QLabel[look="orderSmall"], #lineOption { font-size: 12px; color: @grey700; }
QLabel#orderStatus { background: @green800; color: white; border-radius: 10px; padding: 3px 10px; font-size: 12px;
    font-weight: 700; }
QLabel#orderStatus[inProgress="true"] { background: @orange700; }
QLabel[look="orderCategoryHeading"] { font-size: 13px; font-weight: 700; color: @brown700; padding-top: 4px; }
QFrame#orderLine { background: @grey50; border-radius: 8px; }
QFrame#orderLine[shaded="true"] { background: @grey100; }
QLabel[look="orderLineQuantity"] { background: @blueGrey800; color: white; border-radius: 8px; padding: 2px 6px;
    font-weight: 700; }
QLabel[look="orderLineImageFallback"] { background: @grey300; border-radius: 6px; }
#lineName { font-size: 14px; font-weight: 600; color: @grey900; }
QLabel[look="orderLineTotal"] { font-size: 13px; font-weight: 600; color: @grey900; }
QLabel[look="orderTotal"] { font-size: 17px; font-weight: 700; color: @grey900; }
QLabel[look="orderPending"] { font-size: 14px; font-weight: 600; color: @red700; }
QLabel[look="orderPaid"] { font-size: 14px; font-weight: 600; color: @green800; }
QLabel[look="orderChange"] { font-size: 14px; font-weight: 600; color: @orange900; }
)";

// The orders view: three columns with their header cards, and the invoice's information dialog.
const char* const kOrdersView = R"(
QWidget#OrdersPosPage { background: @pageLight; }
QFrame#ordersInfoCard { background: white; border-radius: 12px; border: 1px solid @blue700;
    border-left: 6px solid @blue700; }
QFrame#ordersInfoCard[column="toPayColumn"] { border-color: @amber; }
QFrame#ordersInfoCard[column="paidColumn"] { border-color: @green700; }
QLabel#ordersInfoTitle { font-size: 17px; font-weight: 700; color: @blueGrey900; border: none; }
#ordersInfoCard QLabel[column] { background: @blue700; color: white; border-radius: 14px; padding: 3px 10px;
    font-size: 16px; font-weight: 700; border: none; }
#ordersInfoCard QLabel[column="toPayColumn"] { background: @amber; }
#ordersInfoCard QLabel[column="paidColumn"] { background: @green700; }
QLabel#ordersError { font-size: 16px; color: @red900; }
QFrame#ordersColumnRule { color: @blueGrey100; }
QWidget#columnInner { background: transparent; }
QDialog#InvoiceInfoDialog { background: white; }
QDialog#InvoiceInfoDialog QPushButton { font-size: 15px; padding: 10px 16px; border-radius: 8px; min-height: 24px;
    border: 1px solid @blueGrey100; background: @grey50; }
QDialog#InvoiceInfoDialog QPushButton#closeInvoiceInfoButton { background: @purple800; color: white; border: none; }
QLabel#invoiceInfoTitle { font-size: 20px; font-weight: 600; color: @grey900; }
QLabel[look="invoiceInfoLabel"] { font-weight: 700; font-size: 14px; }
)";

// The contact picker of the sales screen (dark).
const char* const kContactPicker = R"(
QWidget#SelectContactTitleBar { background: @surface; }
QLineEdit#SelectContactSearch { background: @field; color: white; border: 1px solid @groundHigh; border-radius: 12px;
    padding: 0 12px; font-size: 16px; }
QLineEdit#SelectContactSearch:focus { border-color: @gold; }
QLabel[look="contactTitle"] { color: white; font-size: 20px; font-weight: bold; }
QLabel[look="contactName"] { color: white; font-size: 16px; font-weight: bold; }
QLabel[look="contactMessage"] { color: @muted; font-size: 16px; }
QLabel[look="contactDetail"] { color: @muted; font-size: 13px; }
QLabel[look="contactTaxId"] { color: @green300; font-size: 13px; font-weight: bold; }
)";

// The invoice page: the order's panel, the fiscal contacts' cards and the invoice options dialog.
const char* const kInvoicePage = R"(
QWidget#SelectContactForInvoicePage { background: @pageLight; }
QFrame#invoiceTitleBar { background: white; border-bottom: 1px solid @grey300; }
QToolButton#invoiceBackButton { font-size: 24px; }
QLabel[look="invoiceTitle"] { font-size: 20px; font-weight: 600; color: @grey900; }
QLineEdit#invoiceSearchField { background: @fieldLight; border: 1px solid @blueGrey100; border-radius: 10px;
    padding: 0 14px; font-size: 15px; }
QLabel#invoiceBodyMessage { font-size: 16px; color: @blueGrey700; }
QLabel[look="invoiceHint"] { font-size: 13px; color: @blueGrey400; }
QLabel#invoiceErrorMessage { font-size: 15px; color: @red900; }
QFrame#invoiceOrderPanel { background: @green50; border: 1px solid @green200; border-radius: 12px; }
QFrame#invoiceOrderPanel QLabel, QFrame#invoiceContactCard QLabel { border: none; background: transparent; }
QLabel#invoiceOrderNumber { font-size: 18px; font-weight: 700; color: @green900; }
QLabel#invoiceOrderTotals { font-size: 14px; color: @green800; }
QLabel#invoiceContactCount { font-size: 14px; font-weight: 600; color: @blueGrey800; }
QLabel#invoiceEmptyTitle { font-size: 18px; font-weight: 600; color: @blueGrey800; }
QLabel[look="invoiceEmptyHint"] { font-size: 14px; color: @blueGrey400; }
QFrame#invoiceContactCard { background: white; border: 1px solid @grey300; border-radius: 12px; }
QFrame#invoiceContactCard QLabel#invoiceAvatarLetter { background: @green100; color: @green900; border-radius: 26px;
    font-size: 22px; font-weight: 700; }
QLabel#invoiceContactName { font-size: 16px; font-weight: 700; color: @grey900; }
QLabel[look="invoiceDetail"] { font-size: 13px; color: @blueGrey600; }
QPushButton#invoiceContactButton { background: @green800; color: white; border: none; border-radius: 8px;
    font-size: 15px; font-weight: 600; }
QDialog#InvoiceOptionsDialog { background: white; }
QDialog#InvoiceOptionsDialog QComboBox { min-height: 40px; font-size: 14px; padding: 0 10px; }
QDialog#InvoiceOptionsDialog QPushButton { min-height: 44px; font-size: 15px; padding: 0 18px; border-radius: 8px; }
QLabel#invoiceOptionsClient { font-size: 15px; font-weight: 600; }
QLabel#invoiceOptionsTaxId { font-size: 14px; color: @blueGrey600; }
QDialog#InvoiceOptionsDialog QPushButton#invoiceOptionsGenerate { background: @green800; color: white; border: none;
    font-weight: 600; }
)";

}  // namespace

// The blocks name colours as @name, which Qt's style sheets do not understand, so each must pass
// through withPalette; a new block has no effect until it is joined here. Rules for a state add an
// attribute to the base selector and so outweigh it. An order card starts with a 2px green border,
// and takeaway="true" swaps only the colour, keeping width and radius. Likewise the column headers
// keep their 6px left edge when their colour changes. These looks come only with appStyleSheet();
// firstViewsStyleSheet() leaves them out.
QString orders() {
    return withPalette(kCancelDialog) + withPalette(kOrderCard) + withPalette(kOrdersView) +
           withPalette(kContactPicker) + withPalette(kInvoicePage);
}

}  // namespace stylesheet
