#pragma once
// The light payment modal: one payment of a known amount in cash, by card or by transfer, typed on the
// on-screen pad. It records nothing; it closes with the cashier's LightPaymentResult or nothing.
//
//   std::optional<LightPaymentResult> r = co_await showLightPaymentModal(this, dollarPrice, total);
//   if (!self) co_return;          // the opener may be gone
//   if (!r) co_return;             // "Cancelar"

#include "features/pos/presentation/payment/light_payment.h"
#include "features/pos/presentation/payment/modal_card.h"

#include <QString>

#include <optional>
#include <vector>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class PosNumpadWidget;
class QLineEdit;

struct LightPaymentOptions {
    bool isExistingSale = false;
    std::optional<std::string> saleId;
};

class LightPaymentModal : public ModalCard {
public:
    // The content switches to two columns at this width.
    static constexpr int kTwoColumnWidth = 760;

    LightPaymentModal(QWidget* opener, double dollarPrice, double total, LightPaymentOptions options = {});

    // Makes the modal as new for another payment (it is kept and shown again rather than built anew).
    void reset(double dollarPrice, double total, LightPaymentOptions options = {});

    const LightPaymentInputs& inputs() const { return in_; }
    double dollarPrice() const { return dollarPrice_; }
    bool isTwoColumn() const { return twoColumn_; }
    // The pad of the chosen method: the amount's under cash, the reference's under card and transfer.
    PosNumpadWidget* pad() const;

private:
    QWidget* buildDetails();
    QWidget* buildCash();
    QWidget* buildCard();
    QWidget* buildReference(const QString& name, QLabel*& label, QLabel*& display);
    void fillQuickAmounts();
    void takeQuickAmount(std::optional<double> value);
    void arrange(bool twoColumn);
    void buildPads();
    void showPad();
    void syncControllers();
    void selectMethod(LightPaymentMethod m);
    void refresh();
    void confirm();

    double dollarPrice_;
    double total_;
    LightPaymentOptions options_;
    LightPaymentInputs in_;
    bool twoColumn_ = false;
    bool arranged_ = false;

    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;  // the arrangement's scroll area
    QWidget* details_ = nullptr;
    QWidget* padHolder_ = nullptr;
    QVBoxLayout* padLayout_ = nullptr;
    PosNumpadWidget* cashPad_ = nullptr;
    PosNumpadWidget* referencePad_ = nullptr;
    bool dollarsTaken_ = false;           // whether the organisation's dollar price was known when the pad was last set
    QLineEdit* amountEdit_ = nullptr;     // the pad's controller under cash (the amount text)
    QLineEdit* referenceEdit_ = nullptr;  // the pad's controller under card and transfer (the reference)
    QLabel* totalMxn_ = nullptr;
    QLabel* totalUsd_ = nullptr;
    std::vector<QPushButton*> chips_;
    QGridLayout* quickGrid_ = nullptr;
    std::vector<QPushButton*> quick_;  // one per suggestion, then "Otro"
    std::vector<double> quickValues_;
    QPushButton* quickOther_ = nullptr;
    QWidget* cash_ = nullptr;
    QWidget* card_ = nullptr;
    QWidget* transfer_ = nullptr;
    QLabel* receivedLabel_ = nullptr;
    QLabel* receivedDisplay_ = nullptr;
    QLabel* receivedPesos_ = nullptr;
    QLabel* change_ = nullptr;
    QPushButton* debit_ = nullptr;
    QPushButton* credit_ = nullptr;
    QLabel* cardRefLabel_ = nullptr;
    QLabel* cardRef_ = nullptr;
    QLabel* transferRefLabel_ = nullptr;
    QLabel* transferRef_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// Shows the modal over the opener's window. A dollar price that is not above 0 counts as 1. The modal is
// not dismissible by a tap outside; "Cancelar" gives nothing. The window keeps the modal once built and
// shows it again, made as new, for its next payment.
QCoro::Task<std::optional<LightPaymentResult>> showLightPaymentModal(QWidget* context, double dollarPrice, double total,
                                                                     LightPaymentOptions options = {});
