/*
 * Keeps its rows in an inner body that setValues empties and fills again, so each call replaces
 * all values and leaves the card's header alone. Until the first call the card shows only that
 * header.
 */
#include "features/settings/presentation/widgets/system_card.h"

#include <QVBoxLayout>

SystemCard::SystemCard(QWidget* parent)
    : SectionCard(QStringLiteral("ℹ️ Información del Sistema"), QStringLiteral("systemCard"), parent) {
    auto* body = new QWidget;
    body_ = new QVBoxLayout(body);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(10);
    rows()->addWidget(body);
}

void SystemCard::setValues(const QString& version, const QString& salesPrinter, const QString& kitchenPrinter) {
    settingsview::clearRows(body_);
    const std::pair<QString, QString> items[] = {
        {QStringLiteral("Versión de la Aplicación"), version},
        {QStringLiteral("Plataforma"), QStringLiteral("Windows")},
        {QStringLiteral("Impresión USB"), QStringLiteral("Soportada")},
        {QStringLiteral("Impresora de Ventas"), salesPrinter},
        {QStringLiteral("Impresora de Cocina"), kitchenPrinter},
    };
    // Paired with items by position: a row added or moved in one list must be added or moved in
    // the other, or rows get the wrong object names.
    const char* names[] = {"versionRow", "platformRow", "usbRow", "salesInfoRow", "kitchenInfoRow"};
    for (std::size_t i = 0; i < std::size(items); ++i) {
        if (i) body_->addWidget(settingsview::divider());
        auto* row = settingsview::settingItem(items[i].first, items[i].second);
        row->setObjectName(QString::fromLatin1(names[i]));
        body_->addWidget(row);
    }
}
