#include "viewkit/dialog.h"

#include "viewkit/completer.h"
#include "viewkit/dialog_barrier.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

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

const char* const kKeyRuleProperty = "_viewkitKeyRule";
const char* const kFixedProperty = "_viewkitNotDismissible";
const char* const kReusableProperty = "_viewkitReusable";

bool isEnter(const QEvent* e) {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    const int key = static_cast<const QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isEscape(const QEvent* e) {
    return (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) &&
           static_cast<const QKeyEvent*>(e)->key() == Qt::Key_Escape;
}

// The dialog shown here that `w` belongs to, or nullptr.
QDialog* ruledDialogOf(QObject* o) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return nullptr;
    auto* d = qobject_cast<QDialog*>(w->window());
    return d && d->property(kKeyRuleProperty).toBool() ? d : nullptr;
}

void clearDefault(QPushButton* b) {
    b->setAutoDefault(false);
    b->setDefault(false);
}

// One filter on the application, so that it also sees a key on its way from the focused child up to
// the dialog, and every button made inside a dialog before it is first shown.
class DialogKeyRule : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Polish) {
            if (auto* b = qobject_cast<QPushButton*>(o); b && ruledDialogOf(b)) clearDefault(b);
            return false;
        }
        if (isEscape(e)) {
            auto* w = qobject_cast<QWidget*>(o);
            auto* d = w ? qobject_cast<QDialog*>(w->window()) : nullptr;
            if (!d || isDismissible(d)) return false;
            e->accept();
            return true;
        }
        if (!isEnter(e)) return false;
        QDialog* d = ruledDialogOf(o);
        if (!d) return false;
        // A button (also one with the focus, or a default one) and the dialog itself never take Enter;
        // any other widget (a text field) has it first, and what it leaves reaches the dialog and stops.
        if (o == d || qobject_cast<QAbstractButton*>(o)) {
            e->accept();
            return true;
        }
        return false;
    }
};

void installKeyRule() {
    static QPointer<DialogKeyRule> rule;  // lives as long as the application it filters
    if (!rule && qApp) {
        rule = new DialogKeyRule;
        rule->setParent(qApp);
        qApp->installEventFilter(rule);
    }
}

void clearDefaults(QDialog* dialog) {
    for (auto* b : dialog->findChildren<QPushButton*>()) clearDefault(b);
}

void applyKeyRule(QDialog* dialog) {
    installKeyRule();
    dialog->setProperty(kKeyRuleProperty, true);
    clearDefaults(dialog);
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
        if (auto* holder = dialog->findChild<ValueHolder*>(kValueProperty, Qt::FindDirectChildrenOnly)) {
            if (code == QDialog::Accepted) o.value = std::move(holder->value);
            holder->value.reset();
        }
        dialog->hide();
        dialogbarrier::closing(dialog);
        if (!isReusable(dialog)) dialog->deleteLater();
        completer->complete(std::move(o));
    });
    *destroyedConn = QObject::connect(dialog, &QObject::destroyed, [=] {
        QObject::disconnect(*finishedConn);
        completer->complete(DialogOutcome{});
    });
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    applyKeyRule(dialog);
    shown().removeAll(dialog);  // a reused dialog is listed once, as the newest
    shown().append(dialog);
    dialogbarrier::show(dialog);
    clearDefaults(dialog);  // a message box picks its default button as it shows
    DialogOutcome out = co_await completer->future();
    co_return out;
}

void setDismissible(QDialog* dialog, bool dismissible) {
    if (!dialog) return;
    dialog->setProperty(kFixedProperty, !dismissible);
    installKeyRule();  // also for a dialog shown some other way
}

bool isDismissible(const QDialog* dialog) { return dialog && !dialog->property(kFixedProperty).toBool(); }

void setReusable(QDialog* dialog, bool reusable) {
    if (dialog) dialog->setProperty(kReusableProperty, reusable);
}

bool isReusable(const QDialog* dialog) { return dialog && dialog->property(kReusableProperty).toBool(); }

QList<QDialog*> openDialogs() {
    QList<QDialog*> out;
    auto& list = shown();
    list.removeIf([](const QPointer<QDialog>& d) { return d.isNull(); });
    for (const auto& d : list)
        if (d->isVisible()) out.append(d);
    return out;
}

}  // namespace viewkit
