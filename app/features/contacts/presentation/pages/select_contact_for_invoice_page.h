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

    SaleOrder order_;
    ContactCubit* contacts_ = nullptr;
    std::string search_;
    std::vector<Contact>* filtered_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* current_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
    bool printing_ = false;
};
