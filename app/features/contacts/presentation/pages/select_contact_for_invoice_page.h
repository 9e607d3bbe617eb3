#pragma once
// Requests the electronic invoice of one order for one customer: lists the order organisation's contacts
// that have tax data, lets the cashier search them, asks for the payment form and the use of the invoice
// ("Opciones de Facturación"), has ContactCubit request the invoice, prints the invoice ticket and closes.
//
//   viewkit::Navigator::of(this)->push(new SelectContactForInvoicePage(order));
#include "features/orders/domain/entities/sale_order.h"

#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class ContactCubit;
struct Contact;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;

// The CFDI catalogue rows the options dialog offers, in order.
struct CfdiOption {
    const char* code;
    const char* label;
};
const std::vector<CfdiOption>& invoicePaymentForms();
const std::vector<CfdiOption>& invoiceUses();

// The contacts listed for a search text: fiscal contacts whose name, legal name or tax id contains the
// lower-cased text (all fiscal contacts for an empty text), in the list's order.
std::vector<Contact> filterInvoiceContacts(const std::vector<Contact>& contacts, const std::string& search);

// The page's entrance (800 ms from the page's opening; t from 0 to 1): how far a part has come in.
namespace invoiceentrance {
struct Pose {
    double opacity;  // 0 transparent .. 1 opaque
    double lowered;  // logical pixels below its place
};
// The content: fades in ease-in-out and slides up from 30 % of its height below, ease-out.
Pose content(double t, double height);
// Card `index` (from 0): fades in and rises from 20 px below over 0.1·i to 0.1·i + 0.3 of the entrance,
// ease-out; cut at the end of the entrance, so every card stands in place then.
Pose card(double t, int index);
}  // namespace invoiceentrance

class SelectContactForInvoicePage : public QWidget {
public:
    explicit SelectContactForInvoicePage(SaleOrder order, QWidget* parent = nullptr);
    ~SelectContactForInvoicePage() override;

    // How long the page waits for the invoice ticket (its logo download) before it closes anyway.
    static void setTicketWaitForTests(std::chrono::milliseconds wait);

    const std::vector<Contact>& filtered() const;
    // Opens "Opciones de Facturación" for the contact (a tap on its card).
    void _showInvoiceOptionsDialog(const Contact& contact);

private:
    void rebuild();
    void _filterContacts(const std::vector<Contact>& contacts);
    QWidget* buildList();
    QWidget* buildEmpty();
    QWidget* _buildContactCard(const Contact& contact, int index);
    QCoro::Task<void> _createInvoice(Contact contact, std::string paymentForm, std::string use);
    QCoro::Task<void> onInvoiceCreated(cloud::Map data);
    double entrance() const;
    // Places the body and the entering parts where the entrance has them now.
    void showEntrance();

    SaleOrder order_;
    ContactCubit* contacts_ = nullptr;
    std::string search_;
    std::vector<Contact>* filtered_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* holder_ = nullptr;  // the body, lowered while it slides in
    QWidget* current_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
    bool printing_ = false;
};
