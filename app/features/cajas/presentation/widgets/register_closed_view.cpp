/*
 * Takes the opening cash for a register without a session and signals when it should be opened.
 * The numeric pad edits a hidden line edit, whose textChanged signal rewrites the amount label, so
 * the line edit is the one place the amount lives and the owner reads it through entry(). The
 * pad's submit and the open button run the same callback, which gets no amount. The owner then
 * reports progress through setOpening, which updates the pad and the button together.
 */
#include "features/cajas/presentation/widgets/register_closed_view.h"

#include "components/painted_icon.h"
#include "components/pos_numpad_widget.h"
#include "features/cajas/presentation/widgets/panel_widgets.h"
#include "themes/app_style_sheet.h"
#include "viewkit/responsive.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

using registers::label;

RegisterClosedView::RegisterClosedView(std::function<void()> onOpen, std::function<void()> onBack, QWidget* parent)
    : QScrollArea(parent) {
    setObjectName("RegisterClosedView");
    // The body follows the viewport's width, so the width switch inside it measures the room there
    // really is.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    body->setObjectName("RegisterClosedBody");
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(24, 20, 24, 24);
    column_->setSpacing(16);

    // The opening area: capture and summary side by side from 760 px, one above the other below.
    auto* area = new viewkit::WidthSwitch(
        kWideBreakpoint,
        [this](bool wide) { openingLayout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom); },
        body);
    area->setObjectName("RegisterOpeningArea");
    // The width callback above uses openingLayout_, which has no value before this line, so no
    // width change may be handled earlier.
    openingLayout_ = new QBoxLayout(QBoxLayout::TopToBottom, area);
    openingLayout_->setContentsMargins(0, 0, 0, 0);
    openingLayout_->setSpacing(16);

    auto* capture = new QFrame(area);
    capture->setObjectName("RegisterCapturePanel");
    setLook(capture, "registerCard");
    auto* cap = new QVBoxLayout(capture);
    cap->setContentsMargins(20, 16, 20, 20);
    cap->setSpacing(12);
    cap->addWidget(label(QStringLiteral("Fondo inicial (MXN)"), "registerCaption", capture));
    display_ = label({}, nullptr, capture, "RegisterOpeningDisplay");
    cap->addWidget(display_);
    // The entry the pad edits; the amount display above shows it.
    entry_ = new QLineEdit(capture);
    entry_->setObjectName("RegisterOpeningEntry");
    entry_->hide();
    // refreshDisplay reads entry_ and writes display_, so both are created before this connection.
    connect(entry_, &QLineEdit::textChanged, this, [this] { refreshDisplay(); });
    PosNumpadOptions pad;
    pad.controller = entry_;
    // Copied, not moved: the open button's lambda needs its own copy of onOpen further down.
    pad.onSubmit = onOpen;
    pad.allowDecimal = true;
    pad_ = new PosNumpadWidget(pad, capture);
    cap->addWidget(pad_);
    cap->addStretch(1);

    auto* summary = new QFrame(area);
    summary->setObjectName("RegisterSummaryPanel");
    setLook(summary, "registerCard");
    auto* sum = new QVBoxLayout(summary);
    sum->setContentsMargins(24, 20, 24, 24);
    sum->setSpacing(12);
    sum->addWidget(new PaintedIcon(IconKind::Lock, 72, registers::kGrey, summary), 0, Qt::AlignHCenter);
    auto* closedText = label(QStringLiteral("La caja está cerrada"), "registerClosedTitle", summary);
    closedText->setAlignment(Qt::AlignCenter);
    sum->addWidget(closedText);
    auto* hint =
        label(QStringLiteral("Captura el fondo inicial para comenzar la jornada."), "registerCaption", summary);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    sum->addWidget(hint);
    sum->addStretch(1);
    openButton_ = new registers::BusyButton(QStringLiteral("⌂"), QStringLiteral("Abrir Caja"), registers::Tone::Green,
                                            false, summary);
    openButton_->setObjectName("RegisterOpenButton");
    connect(openButton_, &QPushButton::clicked, this, [onOpen] { onOpen(); });
    sum->addWidget(openButton_);
    auto* back = new registers::BusyButton(QStringLiteral("←"), QStringLiteral("Regresar"), registers::Tone::Grey, true,
                                           summary);
    back->setObjectName("RegisterClosedBack");
    connect(back, &QPushButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
    sum->addWidget(back);

    openingLayout_->addWidget(capture, 1);
    openingLayout_->addWidget(summary, 1);
    column_->addWidget(area);
    column_->addStretch(1);
    setWidget(body);
    // An entry that starts empty has sent no textChanged, so the first "$ 0.00" is written here.
    refreshDisplay();
}

void RegisterClosedView::setOpening(bool opening) {
    openButton_->setBusy(opening);
    // Disabling the pad leaves entry_ untouched, so the typed amount is still there when the pad
    // is enabled again.
    pad_->setEnabled(!opening);
}

void RegisterClosedView::refreshDisplay() {
    const QString text = entry_->text();
    // Empty or all-space text shows as "$ 0.00"; other text is shown as typed, with no rounding or
    // padding: "150.5" gives "$ 150.5".
    display_->setText(QStringLiteral("$ ") + (text.trimmed().isEmpty() ? QStringLiteral("0.00") : text));
}
