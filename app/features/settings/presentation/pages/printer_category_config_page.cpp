/*
 * Lets the user add and delete printers and assign one to each category. The constructor starts
 * loading the branch's printer configuration and categories, takes one list of the printers found
 * on the machine, and builds two cards that redraw themselves when the cubits' states change.
 * Buttons open dialogs whose handlers send changes to the printer configuration cubit; the cards
 * are not edited directly but follow the state. Handlers may run after the page is gone, so they
 * hold it through a guarded pointer.
 */
#include "features/settings/presentation/pages/printer_category_config_page.h"

#include "common/app_scope.h"
#include "components/label.h"
#include "components/title_bar.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/pos/presentation/cubits/printer_config_cubit.h"
#include "features/pos/services/printer_config_service.h"
#include "features/settings/presentation/pages/printer_form_dialog.h"
#include "platform/clock.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/dialog.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QVBoxLayout>

using components::wrappedLabel;

namespace {

// Compared with the first detected entry, so that this notice is not offered as a printer. It must
// stay plain ASCII because the comparison reads it as Latin-1.
constexpr const char* kNoPrinters = "No se encontraron impresoras";

QPushButton* button(const QString& text, const char* kind, const QString& objectName) {
    auto* b = new QPushButton(text);
    // Set before the button is shown: Qt does not re-evaluate a style sheet's property selector by
    // itself when a dynamic property changes later.
    b->setProperty("kind", kind);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

struct UserIds {
    std::string branchId;
    std::string orgId;
};

// The signed-in user's branch and organisation; none when either is missing.
std::optional<UserIds> userIds(QObject* context) {
    const auto& user = AppScope::of(context).get<AuthCubit>().currentUser();
    // The order matters: the user is tested before the branch, and the branch for presence before
    // its text is read.
    if (!user || !user->branchId || user->branchId->empty() || user->orgId.empty()) return std::nullopt;
    return UserIds{*user->branchId, user->orgId};
}

}  // namespace

PrinterCategoryConfigPage::PrinterCategoryConfigPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PrinterCategoryConfigPage"));
    // Without this attribute a plain QWidget subclass does not paint the background a style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground, true);

    auto& scope = AppScope::of(this);
    const auto& user = scope.get<AuthCubit>().currentUser();
    // Loading needs only the branch, so a user without an organisation still sees the lists;
    // adding and assigning also require the organisation.
    if (user && user->branchId && !user->branchId->empty()) {
        scope.get<PrinterConfigCubit>().watchPrinterConfig(*user->branchId);
        (void)scope.get<CategoryCubit>().fetchCategoriesByBranchId(*user->branchId);
    }
    // Fills the list the add dialog offers. That dialog reads this list and does not search again.
    detectPrinters();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* titleBar = new components::TitleBar(QStringLiteral("Configuración de Impresoras por Categoría"),
                                              [this] {
                                                  if (auto* nav = viewkit::Navigator::of(this)) nav->pop();
                                              },
                                              {.bar = QStringLiteral("titleBar"),
                                               .back = QStringLiteral("backButton"),
                                               .title = QStringLiteral("pageTitle"),
                                               .backKind = "",
                                               .control = components::BackControl::PushArrow,
                                               .margins = {12, 0, 24, 0}});
    outer->addWidget(titleBar);

    auto* scroll = new QScrollArea;
    // Makes the content follow the width of the viewport instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    column->addWidget(buildSectionCard(QStringLiteral("🖨️ Impresoras Configuradas"), buildPrintersBody(),
                                       QStringLiteral("printersSection")));
    column->addWidget(buildSectionCard(QStringLiteral("📂 Asignación de Categorías"), buildCategoriesBody(),
                                       QStringLiteral("categoriesSection")));
    // Takes up spare height, so the cards stay at the top when the lists are short.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
}

void PrinterCategoryConfigPage::detectPrinters() {
    // Cleared first, so a repeated call replaces the list instead of doubling it.
    found_.clear();
    for (const std::string& e : findPrinters().entries) found_ << QString::fromStdString(e);
}

// Wraps a finished body in a titled frame. Adding the body to the layout makes it a child of the
// card, so the card owns it from then on.
QWidget* PrinterCategoryConfigPage::buildSectionCard(const QString& title, QWidget* body, const QString& objectName) {
    auto* card = new QFrame;
    card->setObjectName(objectName);
    card->setProperty("card", "section");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(wrappedLabel(title, "sectionTitle"));
    layout->addWidget(body);
    return card;
}

// Hands the cubit a builder that returns a whole new widget for a given state: a busy bar, an
// error text, an invitation to add the first printer, or the list. Nothing is updated in place, so
// each branch has to return a complete body.
QWidget* PrinterCategoryConfigPage::buildPrintersBody() {
    auto& config = AppScope::of(this).get<PrinterConfigCubit>();
    return new viewkit::BlocBuilder<PrinterConfigState>(
        config, [this](const PrinterConfigState& s, QWidget*) -> QWidget* {
            auto* box = new QWidget;
            auto* col = new QVBoxLayout(box);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(10);
            if (std::holds_alternative<PrinterConfigLoading>(s)) {
                auto* bar = new QProgressBar;
                bar->setObjectName(QStringLiteral("printersLoading"));
                // A range of 0 to 0 turns the bar into a moving busy indicator, since there is no
                // progress to measure.
                bar->setRange(0, 0);
                bar->setTextVisible(false);
                bar->setFixedHeight(6);
                col->addWidget(bar);
                return box;
            }
            const auto* loaded = std::get_if<PrinterConfigLoaded>(&s);
            // Takes in whatever state is neither loading nor loaded.
            if (!loaded) {
                auto* l = wrappedLabel(QStringLiteral("Error cargando impresoras"), "error");
                l->setObjectName(QStringLiteral("printersError"));
                col->addWidget(l);
                return box;
            }
            QPointer<PrinterCategoryConfigPage> self(this);
            if (loaded->printers.empty()) {
                auto* l = wrappedLabel(QStringLiteral("No hay impresoras configuradas"), "empty");
                l->setObjectName(QStringLiteral("noPrinters"));
                col->addWidget(l);
                auto* add =
                    button(QStringLiteral("Agregar Primera Impresora"), "primary", QStringLiteral("addPrinterButton"));
                // With the box as context, the connection ends when this body is deleted; the
                // guarded pointer covers the page itself.
                connect(add, &QPushButton::clicked, box, [self] {
                    if (self) (void)self->showAddPrinterDialog();
                });
                col->addWidget(add, 0, Qt::AlignLeft);
                return box;
            }
            for (const Printer& p : loaded->printers) {
                auto* item = new QFrame;
                item->setProperty("card", "item");
                // The printer's id makes the names of the row and its delete button distinct from
                // those of other rows.
                item->setObjectName(QString::fromStdString("printer_" + p.id));
                auto* row = new QHBoxLayout(item);
                row->setContentsMargins(16, 10, 10, 10);
                row->setSpacing(14);
                auto* icon = wrappedLabel(QStringLiteral("🖨️"), "itemTitle");
                row->addWidget(icon);
                auto* texts = new QVBoxLayout;
                texts->setSpacing(2);
                texts->addWidget(wrappedLabel(QString::fromStdString(p.displayName), "itemTitle"));
                texts->addWidget(wrappedLabel(QString::fromStdString(p.name), "itemSub"));
                row->addLayout(texts, 1);
                auto* del =
                    button(QStringLiteral("🗑"), "danger", QString::fromStdString("deletePrinterButton_" + p.id));
                del->setToolTip(QStringLiteral("Eliminar"));
                // Captures the printer by value: the loop's reference points into the cubit's
                // state, which may be replaced before the click.
                connect(del, &QPushButton::clicked, box, [self, p] {
                    if (self) (void)self->confirmDeletePrinter(p);
                });
                row->addWidget(del);
                col->addWidget(item);
            }
            auto* add = button(QStringLiteral("Agregar Impresora"), "primary", QStringLiteral("addPrinterButton"));
            connect(add, &QPushButton::clicked, box, [self] {
                if (self) (void)self->showAddPrinterDialog();
            });
            col->addWidget(add);
            return box;
        });
}

// Returns a holder whose single child is thrown away and rebuilt on each change. Two sources feed
// one list here, the categories and their printer assignments, so both cubits trigger the same
// rebuild.
QWidget* PrinterCategoryConfigPage::buildCategoriesBody() {
    auto& scope = AppScope::of(this);
    auto& categories = scope.get<CategoryCubit>();
    auto* config = &scope.get<PrinterConfigCubit>();
    auto* categoriesCubit = &categories;
    QPointer<PrinterCategoryConfigPage> self(this);
    // The body follows both the categories and (inside it) the printer configuration.
    auto build = [self, config, categoriesCubit]() -> QWidget* {
        auto* box = new QWidget;
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        // Reads the current state from the cubit instead of taking it from the listener, so the
        // result is the same whichever of the two cubits changed.
        const auto* loaded = categoriesCubit->as<CategoriesLoaded>();
        if (!loaded) {
            auto* bar = new QProgressBar;
            bar->setObjectName(QStringLiteral("categoriesLoading"));
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedHeight(6);
            col->addWidget(bar);
            return box;
        }
        if (loaded->categories.empty()) {
            auto* l = wrappedLabel(QStringLiteral("No hay categorías disponibles"), "empty");
            l->setObjectName(QStringLiteral("noCategories"));
            col->addWidget(l);
            return box;
        }
        // Null until the printer configuration has loaded. Categories then read "Sin asignar", and
        // the rebuild on the configuration's next state fills in the printers.
        const auto* routes = config->as<PrinterConfigLoaded>();
        for (const Category& c : loaded->categories) {
            auto* item = new QFrame;
            item->setProperty("card", "item");
            item->setObjectName(QString::fromStdString("category_" + c.id));
            auto* row = new QHBoxLayout(item);
            row->setContentsMargins(16, 10, 10, 10);
            row->setSpacing(14);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(wrappedLabel(QString::fromStdString(c.name), "itemTitle"));
            // Stays null for a category without an entry, which selects the "Sin asignar" text and
            // the "+" button; with an entry the row shows the printer's name and "✎".
            const CategoryPrinterConfig* route = nullptr;
            if (routes) {
                auto it = routes->categoryPrinters.find(c.id);
                if (it != routes->categoryPrinters.end()) route = &it->second;
            }
            QLabel* status =
                route ? wrappedLabel(QStringLiteral("🖨️ ") + QString::fromStdString(route->printerDisplayName),
                                     "assigned")
                      : wrappedLabel(QStringLiteral("Sin asignar"), "unassigned");
            status->setObjectName(QString::fromStdString("assignment_" + c.id));
            texts->addWidget(status);
            row->addLayout(texts, 1);
            auto* assign = button(route ? QStringLiteral("✎") : QStringLiteral("+"), "icon",
                                  QString::fromStdString("assignCategoryButton_" + c.id));
            // The category is copied into the handler, because the list it comes from can be
            // replaced while the button exists.
            QObject::connect(assign, &QPushButton::clicked, box, [self, c] {
                if (self) (void)self->showAssignCategoryDialog(c);
            });
            row->addWidget(assign);
            col->addWidget(item);
        }
        return box;
    };
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto rebuild = [holder, build] {
        // On the first run there is no child to discard. The search is limited to direct children
        // so that it finds the body and not a widget inside it.
        if (auto* old = holder->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) viewkit::discardWidget(old);
        QWidget* next = build();
        holder->layout()->addWidget(next);
        // Has to follow addWidget: without a parent the widget would open as a window of its own.
        // The explicit call shows it at once when the holder is already visible.
        next->show();
    };
    // Fills the holder straight away, from whatever the cubits hold now, without waiting for a
    // state change.
    rebuild();
    viewkit::listen(holder, categories, [rebuild](const CategoryStates&) { rebuild(); });
    // Needed as well as the listener above: assigning or removing a printer changes the rows while
    // the categories stay the same.
    viewkit::listen(holder, *config, [rebuild](const PrinterConfigState&) { rebuild(); });
    return holder;
}

QCoro::Task<void> PrinterCategoryConfigPage::showAddPrinterDialog() {
    QPointer<PrinterCategoryConfigPage> self(this);
    // Emptiness is tested first because front() needs at least one entry.
    if (found_.isEmpty() || found_.front() == QLatin1String(kNoPrinters)) {
        viewkit::showSnackBar(this, {.message = QStringLiteral("⚠️ No hay impresoras disponibles"),
                                     .kind = viewkit::Notice::Warning});
        co_return;
    }
    const auto ids = userIds(this);
    // Without a branch and an organisation the new printer could not be filed, so no dialog opens.
    if (!ids) co_return;

    auto* dialog = new PrinterFormDialog(this, QStringLiteral("addPrinterDialog"), QStringLiteral("Agregar Impresora"));
    auto* col = dialog->column();
    col->addWidget(new QLabel(QStringLiteral("Impresora física:")));
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("printerCombo"));
    // The entries go in unchanged, and the chosen text is later stored as the printer's name.
    combo->addItems(found_);
    col->addWidget(combo);
    col->addWidget(new QLabel(QStringLiteral("Nombre para mostrar:")));
    auto* nameField = new QLineEdit;
    nameField->setObjectName(QStringLiteral("displayNameField"));
    nameField->setPlaceholderText(QStringLiteral("Ej: Cocina 1, Barra, Postres"));
    col->addWidget(nameField);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = button(QStringLiteral("Cancelar"), "", QStringLiteral("cancelButton"));
    auto* add = button(QStringLiteral("Agregar"), "primary", QStringLiteral("addButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    col->addSpacing(6);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // A plain copy for the handler to capture, so the handler does not depend on the optional in
    // this coroutine's frame.
    const UserIds user = *ids;
    connect(add, &QPushButton::clicked, dialog, [self, dialog, combo, nameField, user] {
        const QString display = nameField->text();
        if (display.isEmpty()) {  // blanks pass: the check is not trimmed
            // Shown on the dialog, which stays open for another try; the success notice goes to
            // the page because the dialog is closing by then.
            viewkit::showSnackBar(dialog, {.message = QStringLiteral("⚠️ Ingresa un nombre para la impresora"),
                                           .kind = viewkit::Notice::Warning});
            return;
        }
        Printer p;
        // The id is the current time in milliseconds as decimal text. It does not depend on the
        // device, so one physical printer can be listed under several display names, such as
        // "Cocina 1" and "Barra".
        p.id = std::to_string(corvane::Clock::nowMillis());
        p.name = combo->currentText().toStdString();
        p.displayName = display.toStdString();
        p.orgId = user.orgId;
        p.branchId = user.branchId;
        p.isActive = true;
        // One reading of the clock fills both fields, so a new printer starts with equal stamps.
        p.createdAt = p.lastUpdated = corvane::DateTime::now();
        if (self) (void)AppScope::of(self).get<PrinterConfigCubit>().createPrinter(p);
        viewkit::closeDialog(dialog, true);
        if (self)
            viewkit::showSnackBar(self, {.message = QStringLiteral("✅ Impresora \"%1\" agregada").arg(display),
                                         .kind = viewkit::Notice::Success});
    });
    // Suspends until the dialog closes. The outcome is not used, because the button handlers have
    // already done the work.
    co_await viewkit::showDialog(dialog);
}

// Takes the printer by value because the coroutine stays suspended while the dialog is open. A
// redraw of the list in that time can delete the row and the handler that supplied the argument.
QCoro::Task<void> PrinterCategoryConfigPage::confirmDeletePrinter(Printer printer) {
    QPointer<PrinterCategoryConfigPage> self(this);
    auto* dialog = new PrinterFormDialog(this, QStringLiteral("confirmDeleteDialog"), QStringLiteral("Confirmar"));
    auto* col = dialog->column();
    col->addWidget(new QLabel(QStringLiteral("¿Eliminar \"%1\"?").arg(QString::fromStdString(printer.displayName))));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = button(QStringLiteral("Cancelar"), "", QStringLiteral("cancelButton"));
    auto* remove = button(QStringLiteral("Eliminar"), "danger", QStringLiteral("confirmDeleteButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(remove);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(remove, &QPushButton::clicked, dialog, [self, dialog, printer] {
        // Addressed under the user's own branch.
        if (self) {
            const auto ids = userIds(self);
            // Falls back to the branch stored with the printer when the user's ids are incomplete,
            // so a missing organisation does not block a deletion as it blocks adding.
            const std::string branch = ids ? ids->branchId : printer.branchId;
            (void)AppScope::of(self).get<PrinterConfigCubit>().deletePrinter(printer.id, branch);
        }
        // Outside the check on the page, so the dialog closes in either case.
        viewkit::closeDialog(dialog, true);
    });
    co_await viewkit::showDialog(dialog);
}

// Offers the configured printers for one category, with the current one selected. The category is
// a copy for the same reason as the printer in confirmDeletePrinter: this coroutine waits while
// the lists may be redrawn.
QCoro::Task<void> PrinterCategoryConfigPage::showAssignCategoryDialog(Category category) {
    QPointer<PrinterCategoryConfigPage> self(this);
    auto& config = AppScope::of(this).get<PrinterConfigCubit>();
    // Points into the cubit's state, so it is read only before the dialog is shown; what the
    // handlers need is copied.
    const auto* loaded = config.as<PrinterConfigLoaded>();
    // Checks both that the configuration is loaded and that it has a printer, which guarantees the
    // list below at least one entry.
    if (!loaded || loaded->printers.empty()) {
        viewkit::showSnackBar(
            this, {.message = QStringLiteral("⚠️ Primero agrega impresoras"), .kind = viewkit::Notice::Warning});
        co_return;
    }
    const auto ids = userIds(this);
    if (!ids) co_return;
    const std::vector<Printer> printers = loaded->printers;  // as they are when the dialog opens
    // A copy of the present assignment, empty when there is none. It picks the preselected printer
    // and decides whether the remove button exists.
    std::optional<CategoryPrinterConfig> current;
    if (auto it = loaded->categoryPrinters.find(category.id); it != loaded->categoryPrinters.end())
        current = it->second;
    int preselected = 0;
    // With printers a, b, c and an assignment to b the index becomes 1. If the assigned printer is
    // no longer in the list, the index stays 0 and the first one is selected.
    if (current)
        for (std::size_t i = 0; i < printers.size(); ++i)
            if (printers[i].id == current->printerId) preselected = static_cast<int>(i);

    auto* dialog =
        new PrinterFormDialog(this, QStringLiteral("assignCategoryDialog"), QStringLiteral("Asignar impresora a:"));
    auto* col = dialog->column();
    auto* categoryName = wrappedLabel(QString::fromStdString(category.name), "dialogTitle");
    categoryName->setObjectName(QStringLiteral("categoryName"));
    col->addWidget(categoryName);
    col->addWidget(new QLabel(QStringLiteral("Selecciona la impresora:")));
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("printerCombo"));
    // Entries are added in the order of the copied list, because the handler uses the selected row
    // as an index into it. The device name after the dash tells apart printers with the same
    // display name.
    for (const Printer& p : printers)
        combo->addItem(QString::fromStdString(p.displayName) + QStringLiteral("  —  ") +
                       QString::fromStdString(p.name));
    combo->setCurrentIndex(preselected);
    col->addWidget(combo);
    auto* buttons = new QHBoxLayout;
    // Placed before the stretch, so the destructive button sits at the left, away from the other
    // two.
    if (current) {
        auto* remove = button(QStringLiteral("Eliminar"), "danger", QStringLiteral("removeAssignmentButton"));
        buttons->addWidget(remove);
        const std::string branch = ids->branchId;
        // Only the category id and the branch address the assignment; the printer itself stays
        // configured.
        connect(remove, &QPushButton::clicked, dialog, [self, dialog, category, branch] {
            if (self) (void)AppScope::of(self).get<PrinterConfigCubit>().deleteCategoryPrinter(category.id, branch);
            viewkit::closeDialog(dialog, true);
            if (self)
                viewkit::showSnackBar(
                    self,
                    {.message =
                         QStringLiteral("✅ Asignación de \"%1\" eliminada").arg(QString::fromStdString(category.name)),
                     .kind = viewkit::Notice::Warning});
        });
    }
    buttons->addStretch(1);
    auto* cancel = button(QStringLiteral("Cancelar"), "", QStringLiteral("cancelButton"));
    auto* assign = button(QStringLiteral("Asignar"), "primary", QStringLiteral("assignButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(assign);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    const UserIds user = *ids;
    connect(assign, &QPushButton::clicked, dialog, [self, dialog, combo, printers, category, user] {
        // The combo reports -1 when nothing is selected. Raised to 0 it means the first printer,
        // whereas -1 cast to an unsigned size would make at() throw.
        const Printer& chosen = printers.at(static_cast<std::size_t>(std::max(0, combo->currentIndex())));
        CategoryPrinterConfig c;
        c.categoryId = category.id;
        c.printerId = chosen.id;
        // The names are stored with the assignment as well as the id, so a category row can show
        // its printer without looking it up in the printer list.
        c.printerName = chosen.name;
        c.printerDisplayName = chosen.displayName;
        c.orgId = user.orgId;
        c.branchId = user.branchId;
        c.lastUpdated = corvane::DateTime::now();
        // The page is not redrawn from here; the listener on the configuration rebuilds the
        // category rows when the cubit publishes a new state.
        if (self) (void)AppScope::of(self).get<PrinterConfigCubit>().setCategoryPrinter(c);
        viewkit::closeDialog(dialog, true);
        if (self)
            viewkit::showSnackBar(self, {.message = QStringLiteral("✅ \"%1\" → \"%2\"")
                                                        .arg(QString::fromStdString(category.name),
                                                             QString::fromStdString(chosen.displayName)),
                                         .kind = viewkit::Notice::Success});
    });
    co_await viewkit::showDialog(dialog);
}
