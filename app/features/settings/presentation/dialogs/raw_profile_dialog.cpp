/*
 * Formats an optional reply as indented JSON and shows it in a read-only text view with a close
 * button. The formatting is a static function, so the text can be had without building a dialog.
 */
#include "features/settings/presentation/dialogs/raw_profile_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

QString RawProfileDialog::text(const std::optional<cloud::Map>& reply) {
    if (!reply) return QStringLiteral("Sin payload disponible");
    // The ordered type keeps the keys as they arrive, where the default one would sort them. The
    // last argument turns parse exceptions off: unreadable text yields a discarded value instead.
    const auto json = nlohmann::ordered_json::parse(cloud::toJsonText(*reply), nullptr, false);
    // Text that did not parse is shown unformatted rather than lost.
    return QString::fromStdString(json.is_discarded() ? cloud::toJsonText(*reply) : json.dump(2));
}

RawProfileDialog::RawProfileDialog(const std::optional<cloud::Map>& reply, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("rawProfileDialog"));
    setWindowTitle(QStringLiteral("Debug: getUserProfile (raw)"));
    resize(640, 520);
    auto* col = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Debug: getUserProfile (raw)"));
    title->setObjectName(QStringLiteral("rawProfileTitle"));
    col->addWidget(title);
    auto* view = new QPlainTextEdit(text(reply));
    view->setObjectName(QStringLiteral("rawProfileText"));
    view->setReadOnly(true);
    // Names the mouse and keyboard selection flags explicitly, so the text can be marked and
    // copied either way.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    view->setFont(mono);
    // The stretch of 1 hands spare height to the text, leaving the title and button at their own
    // size.
    col->addWidget(view, 1);
    auto* close = new QPushButton(QStringLiteral("Cerrar"));
    close->setObjectName(QStringLiteral("rawProfileClose"));
    close->setMinimumHeight(48);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    col->addWidget(close, 0, Qt::AlignRight);
}
