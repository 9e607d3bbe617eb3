#include "viewkit/dialog.h"

#include "viewkit/completer.h"

#include <QApplication>

namespace viewkit {
namespace {

const char* const kValueProperty = "_viewkitDialogValue";

// Holds the value given by closeDialog() until the dialog finishes.
class ValueHolder : public QObject {
public:
    explicit ValueHolder(QObject* parent) : QObject(parent) { setObjectName(kValueProperty); }
    std::any value;
};

QList<QPointer<QDialog>>& shown() {
    static QList<QPointer<QDialog>> list;
    return list;
}

}  // namespace

void closeDialog(QDialog* dialog, std::any value) {
    if (!dialog) return;
    auto* holder = dialog->findChild<ValueHolder*>(kValueProperty, Qt::FindDirectChildrenOnly);
    if (!holder) holder = new ValueHolder(dialog);
    holder->value = std::move(value);
    dialog->done(QDialog::Accepted);
}

QCoro::Task<DialogOutcome> showDialogOutcome(QDialog* dialog) {
    auto completer = std::make_shared<Completer<DialogOutcome>>();
    if (!dialog) co_return DialogOutcome{};
    QPointer<QDialog> guard(dialog);
    auto finishedConn = std::make_shared<QMetaObject::Connection>();
    auto destroyedConn = std::make_shared<QMetaObject::Connection>();
    *finishedConn = QObject::connect(dialog, &QDialog::finished, dialog, [=](int code) {
        QObject::disconnect(*destroyedConn);
        QObject::disconnect(*finishedConn);
        DialogOutcome o{code, {}};
        if (code == QDialog::Accepted)
            if (auto* holder = dialog->findChild<ValueHolder*>(kValueProperty, Qt::FindDirectChildrenOnly))
                o.value = std::move(holder->value);
        dialog->hide();
        dialog->deleteLater();
        completer->complete(std::move(o));
    });
    *destroyedConn = QObject::connect(dialog, &QObject::destroyed, [=] {
        QObject::disconnect(*finishedConn);
        completer->complete(DialogOutcome{});
    });
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowModality(Qt::ApplicationModal);
    shown().append(dialog);
    dialog->open();
    DialogOutcome out = co_await completer->future();
    co_return out;
}

QList<QDialog*> openDialogs() {
    QList<QDialog*> out;
    auto& list = shown();
    list.removeIf([](const QPointer<QDialog>& d) { return d.isNull(); });
    for (const auto& d : list)
        if (d->isVisible()) out.append(d);
    return out;
}

}  // namespace viewkit
