#pragma once
// The contact picker: a full page that lists the organisation's customers with a search over name, e-mail,
// telephone, legal name and tax id, and closes returning the tapped contact (or nothing from the back
// arrow). It loads the contacts into the tree's ContactCubit when it opens and keeps no copy of them.
//
//   std::optional<Contact> c = co_await viewkit::Navigator::of(this)->pushForResult<Contact>(new SelectContactPage);

#include "features/contacts/domain/entities/contact.h"

#include <QWidget>

#include <vector>

class ContactCubit;
class QLineEdit;
class QVBoxLayout;

class SelectContactPage : public QWidget {
public:
    explicit SelectContactPage(QWidget* parent = nullptr);

    // The contacts that the search text finds, in list order (the text is lower-cased, not trimmed).
    static std::vector<Contact> filterContacts(const std::vector<Contact>& contacts, const QString& search);

    const QString& searchText() const { return search_; }

private:
    void rebuildList();
    QWidget* contactRow(const Contact& c);
    void choose(const Contact& c);

    ContactCubit* cubit_ = nullptr;
    QString search_;
    QLineEdit* field_ = nullptr;
    QVBoxLayout* listArea_ = nullptr;
    QWidget* listContent_ = nullptr;
};
