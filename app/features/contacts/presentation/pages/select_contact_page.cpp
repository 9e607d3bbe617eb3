/*
 * Shows a searchable list of the organisation's contacts and hands the chosen one back to whoever
 * pushed the page. The constructor starts the fetch through the shared ContactCubit and builds the
 * search field and a hidden list. From then on a cubit state change or an edit of the search text
 * leads to rebuildList, which reads the cubit's current state afresh and shows either the
 * scrolling rows or one centred message. Filtering runs locally over the contacts already loaded,
 * so typing requests nothing. A tap on a row goes through choose, which pops the page with that
 * contact as the result.
 */
#include "features/contacts/presentation/pages/select_contact_page.h"

#include "common/app_scope.h"
#include "common/form_palette.h"
#include "common/text.h"
#include "components/elided_label.h"
#include "components/label.h"
#include "components/model_widget_list.h"
#include "components/network_image.h"
#include "components/painted_icon.h"
#include "components/title_bar.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/contacts/presentation/cubits/contact_cubit.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/list_model.h"
#include "viewkit/navigator.h"
#include "viewkit/progress.h"
#include "viewkit/snack_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace fp = formpalette;

namespace {

// The letter avatar: a rounded square with an orange gradient and the name's first character.
class LetterAvatar : public QWidget {
public:
    LetterAvatar(QString letter, int size, QWidget* parent = nullptr) : QWidget(parent), letter_(std::move(letter)) {
        setFixedSize(size, size);
        setObjectName("ContactAvatarLetter");
    }
    const QString& letter() const { return letter_; }

protected:
    // The letter takes half the square's height, so the 56 px avatar of a contact row draws it at
    // 28 px.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, fp::kOrange400);
        g.setColorAt(1, fp::kOrange800);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(rect(), 12, 12);
        QFont f = font();
        f.setPixelSize(height() / 2);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, letter_);
    }

private:
    QString letter_;
};

// A tappable row.
class RowButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // The outline is inset by half a pixel on each side so that the one-pixel pen stays inside the
    // widget and falls on whole pixels.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(255, 255, 255, 30));
        p.setBrush(underMouse() ? fp::kField : fp::kSurface);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// Takes over the label: callers may pass one without a parent, and it is moved into the new line
// here. The label gets the stretch, so it fills whatever width the icon leaves.
QWidget* iconLine(IconKind icon, const QColor& iconColour, QLabel* label, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(new PaintedIcon(icon, 15, iconColour, w));
    label->setParent(w);
    l->addWidget(label, 1);
    return w;
}

}  // namespace

// Keeps the input order, and an empty search returns the whole list. One matching field is enough,
// and the optional fields are tested for a value before they are read. Legal name counts too
// although a row doesn't display it, so a contact can be listed for text that isn't visible in its
// row.
std::vector<Contact> SelectContactPage::filterContacts(const std::vector<Contact>& contacts, const QString& search) {
    if (search.isEmpty()) return contacts;
    const std::string needle = search.toStdString();
    auto has = [&needle](const std::string& field) { return corvane::text::containsIgnoringCase(field, needle); };
    std::vector<Contact> out;
    for (const auto& c : contacts) {
        if (has(c.name) || has(c.email) || has(c.telephone) || (c.legalName && has(*c.legalName)) ||
            (c.taxId && has(*c.taxId)))
            out.push_back(c);
    }
    return out;
}

SelectContactPage::SelectContactPage(QWidget* parent) : QWidget(parent) {
    setObjectName("SelectContactPage");
    // Without this the widget would not paint the Window colour set in the palette below.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fp::kBackground);
    setPalette(pal);

    AppScope& scope = AppScope::of(this);
    cubit_ = &scope.get<ContactCubit>();
    // The fetch starts before the page is first drawn.
    const auto& user = scope.get<AuthCubit>().currentUser();
    // With nobody signed in no request is made, and the page shows whatever state the cubit
    // already holds.
    if (user) (void)cubit_->fetchContactsByOrgId(user->orgId);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Going back pops without a value, while choose pops with a contact; that is how the two ways
    // out differ.
    auto* bar = new components::TitleBar(
        "Seleccionar Cliente", [this] { viewkit::Navigator::of(this)->pop(); },
        {.bar = "SelectContactTitleBar",
         .back = "SelectContactBack",
         .title = "SelectContactTitle",
         .titleLook = "contactTitle",
         .control = components::BackControl::Icon},
        this);
    col->addWidget(bar);

    auto* body = new QWidget(this);
    auto* bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(24, 16, 24, 16);
    bodyCol->setSpacing(12);
    field_ = new QLineEdit(body);
    field_->setObjectName("SelectContactSearch");
    field_->setPlaceholderText("🔍 Buscar por nombre, email, teléfono o RFC...");
    field_->addAction(QIcon(PaintedIcon::pixmap(IconKind::Search, 20, fp::kMuted)), QLineEdit::LeadingPosition);
    field_->setMinimumHeight(50);
    // The text is stored first because rebuildList filters by search_, not by the field.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) {
        search_ = t;
        rebuildList();
    });
    bodyCol->addWidget(field_);

    auto* listHolder = new QWidget(body);
    listArea_ = new QVBoxLayout(listHolder);
    listArea_->setContentsMargins(0, 0, 0, 0);
    bodyCol->addWidget(listHolder, 1);
    col->addWidget(body, 1);

    // The order matters: rebuildList uses model_, list_ and listArea_, so they must exist before a
    // state change can call it. The direct call at the end shows the state reached so far,
    // including one set by the fetch before the listener was registered.
    buildList();
    viewkit::listen(this, *cubit_, [this](const ContactState&) { rebuildList(); });
    rebuildList();
}

// Runs once per page. The model identifies contacts by id, which lets later updates keep the rows
// of contacts that stay. The scroll area starts hidden until rebuildList has something to list.
void SelectContactPage::buildList() {
    model_ = new viewkit::ListModel<Contact>([](const Contact& c) { return c.id; }, nullptr, this);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("SelectContactList");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    setLook(scroll, "darkList");
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 8, 0);
    rows_ = new ModelWidgetList(
        model_, [this](int row) { return contactRow(model_->at(row)); }, content, 10);
    rows_->setObjectName("SelectContactRows");
    col->addWidget(rows_);
    // Takes up the spare height, so a short list stays at the top.
    col->addStretch(1);
    scroll->setWidget(content);
    list_ = scroll;
    listArea_->addWidget(scroll);
    scroll->hide();
}

// Keeps one of two things visible in listArea_: the lasting list_ or a throwaway listContent_. The
// old message is discarded and its pointer cleared first, because the branch that shows rows
// returns without setting a new one.
void SelectContactPage::rebuildList() {
    if (listContent_) viewkit::discardWidget(listContent_);
    listContent_ = nullptr;
    auto* content = new QWidget;
    // Spare height is split one part above to two below, so the message sits above the middle: 300
    // px to spare gives 100 above and 200 below.
    auto centred = [content](IconKind icon, const QColor& iconColour, const QString& message, const QString& name) {
        auto* l = new QVBoxLayout(content);
        l->addStretch(1);
        l->addWidget(new PaintedIcon(icon, 56, iconColour, content), 0, Qt::AlignHCenter);
        auto* label = components::label(message, "contactMessage", content, name);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        l->addWidget(label);
        l->addStretch(2);
    };
    const ContactState& state = cubit_->state();
    if (std::holds_alternative<ContactsLoading>(state)) {
        auto* l = new QVBoxLayout(content);
        l->addStretch(1);
        l->addWidget(new viewkit::CircularProgressIndicator(content), 0, Qt::AlignHCenter);
        auto* label = components::label("Cargando contactos...", "contactMessage", content, "SelectContactMessage");
        label->setAlignment(Qt::AlignCenter);
        l->addWidget(label);
        l->addStretch(2);
    } else if (const auto* error = std::get_if<ContactsError>(&state)) {
        centred(IconKind::ErrorMark, viewkit::kRed, "Error: " + QString::fromStdString(error->message),
                "SelectContactMessage");
    } else if (const auto* loaded = std::get_if<ContactsLoaded>(&state)) {
        std::vector<Contact> shown = filterContacts(loaded->contacts, search_);
        if (!shown.empty()) {
            // The rows follow the filtered list one by one: a narrower search removes rows, it rebuilds none.
            model_->setItems(std::move(shown));
            list_->show();
            // In this branch the widget has neither parent nor layout, so nothing else would free
            // it.
            delete content;
            return;
        }
        // An empty search means the organisation has no contacts at all; otherwise the search just
        // matched none.
        centred(IconKind::People, fp::kMuted,
                search_.isEmpty() ? "No hay contactos en la organización" : "No se encontraron contactos",
                "SelectContactMessage");
    } else {
        centred(IconKind::Search, fp::kMuted, "Inicia la búsqueda de contactos.", "SelectContactMessage");
    }
    // Hiding leaves the model and its row widgets in place, so they can be reused when contacts
    // are shown again.
    list_->hide();
    listContent_ = content;
    listArea_->addWidget(content);
    content->show();
}

QWidget* SelectContactPage::contactRow(const Contact& c) {
    auto* row = new RowButton;
    row->setObjectName("ContactRow_" + QString::fromStdString(c.id));
    row->setCursor(Qt::PointingHandCursor);
    // As tall as its lines need (a contact with telephone, e-mail and tax id has four), never squeezed: the
    // name's line (22) and each detail line (19 and the spacing of 3) within the margins of 10.
    const int details = int(!c.telephone.empty()) + int(!c.email.empty()) + int(c.hasFiscalData && c.taxId.has_value());
    // Three details give 20 + 22 + 66 = 108 and two give 86; with one or none the sum is 64 or 42
    // and the floor of 84 applies, which leaves room for the 56 px avatar and its margins.
    row->setMinimumHeight(std::max(84, 20 + 22 + details * 22));
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(14, 10, 16, 10);
    l->setSpacing(14);

    const QString name = QString::fromStdString(c.name);
    const QString letter = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
    // Created without a parent, since it goes either straight into the row's layout or to the
    // NetworkImage.
    auto* letterAvatar = new LetterAvatar(letter, 56);
    if (c.imageUrl.empty()) {
        l->addWidget(letterAvatar);
    } else {
        l->addWidget(new NetworkImage(QString::fromStdString(c.imageUrl), QSize(56, 56), letterAvatar,
                                      NetworkImage::Cover, row));
    }

    auto* info = new QWidget(row);
    info->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* col = new QVBoxLayout(info);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    col->addWidget(components::label(name, "contactName", info, "ContactName"));
    if (!c.telephone.empty())
        col->addWidget(iconLine(IconKind::Phone, fp::kMuted,
                                components::label(QString::fromStdString(c.telephone), "contactDetail", nullptr),
                                info));
    if (!c.email.empty()) {
        auto* mail = new ElidedLabel(QString::fromStdString(c.email));
        setLook(mail, "contactDetail");
        col->addWidget(iconLine(IconKind::Mail, fp::kMuted, mail, info));
    }
    // The same condition is used in the detail count above; the two must change together or the
    // minimum height no longer fits the lines.
    if (c.hasFiscalData && c.taxId)
        col->addWidget(iconLine(
            IconKind::Verified, viewkit::kGreen,
            components::label("RFC: " + QString::fromStdString(*c.taxId), "contactTaxId", nullptr, "ContactTaxId"),
            info));
    l->addWidget(info, 1);
    l->addWidget(new PaintedIcon(IconKind::ArrowForward, 22, fp::kMuted, row));
    // Mouse events pass through the children to the row, so a tap on the avatar or a text still
    // clicks it. The search is recursive but covers just the widgets that exist now, so it has to
    // follow the last addition.
    for (auto* child : row->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The handler holds its own copy, because the reference is only known to be good during this
    // call and the tap comes later.
    const Contact chosen = c;
    connect(row, &QAbstractButton::clicked, this, [this, chosen] { choose(chosen); });
    return row;
}

// The result travels as a std::any holding a Contact, so the receiver must cast it to exactly that
// type.
void SelectContactPage::choose(const Contact& c) { viewkit::Navigator::of(this)->pop(std::any(c)); }
