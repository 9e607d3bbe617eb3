/*
 * Builds one widget around a line edit the caller made, with the entry across the top row and two
 * keys below it. The keys and Enter run the caller's functions without passing the amount, so the
 * text stays in the entry.
 */
#include "registers/amount_pad.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

QWidget* makeAmountPad(QLineEdit* entry, const AmountPadOptions& options, QWidget* parent) {
    auto* pad = new QWidget(parent);
    pad->setObjectName("AmountPad");
    auto* grid = new QGridLayout(pad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);

    // The pad becomes the entry's parent, so deleting the pad deletes the entry too.
    entry->setParent(pad);
    entry->setObjectName(entry->objectName().isEmpty() ? QStringLiteral("AmountPadEntry") : entry->objectName());
    entry->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    entry->setMinimumHeight(options.buttonHeight);
    entry->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Both patterns accept empty text, and the decimal one also "12,5" and a lone ".", so onSubmit
    // must cope with these.
    entry->setValidator(new QRegularExpressionValidator(
        QRegularExpression(options.allowDecimal ? R"([0-9]*[.,]?[0-9]*)" : R"([0-9]*)"), entry));
    QFont f = entry->font();
    f.setPixelSize(options.fontSize);
    entry->setFont(f);
    grid->addWidget(entry, 0, 0, 1, 2);

    auto key = [&](const QString& label, const char* name, const std::function<void()>& action) {
        auto* b = new QPushButton(label, pad);
        b->setObjectName(name);
        b->setMinimumHeight(options.buttonHeight);
        QFont bf = b->font();
        bf.setPixelSize(options.fontSize);
        b->setFont(bf);
        b->setEnabled(static_cast<bool>(action));
        // The handler keeps its own copy of action, because options may be gone by the time of a
        // click.
        if (action) QObject::connect(b, &QPushButton::clicked, pad, [action] { action(); });
        return b;
    };
    grid->addWidget(key(options.actionLabel.isEmpty() ? QStringLiteral("Acción") : options.actionLabel,
                        "AmountPadAction", options.onAction),
                    1, 0);
    grid->addWidget(key(QStringLiteral("Aceptar"), "AmountPadSubmit", options.onSubmit), 1, 1);
    if (options.onSubmit) QObject::connect(entry, &QLineEdit::returnPressed, pad, [f = options.onSubmit] { f(); });
    return pad;
}
