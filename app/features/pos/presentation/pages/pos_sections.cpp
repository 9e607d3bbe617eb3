#include "features/pos/presentation/pages/pos_sections.h"

#include "viewkit/navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Stands in for a page until its feature is part of the module: the page's name, centred and dimmed.
QWidget* placeholder(const QString& objectName, const QString& title) {
    auto* page = new QWidget;
    page->setObjectName(objectName);
    auto* l = new QVBoxLayout(page);
    auto* label = new QLabel(title, page);
    label->setObjectName(objectName + "Title");
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("color: #A7B1BD; font-size: 20px;");
    l->addWidget(label);
    return page;
}
}  // namespace

QWidget* makePosMenuPage() { return placeholder("PosMenuPage", "PosMenuPage"); }

QWidget* makeOrdersPosPage() { return placeholder("OrdersPosPage", "OrdersPosPage"); }

QWidget* makeSettingsPos(std::function<void()> onReturnToHome) {
    QWidget* page = placeholder("SettingsPos", "SettingsPos");
    auto* back = new QPushButton("Volver al Inicio", page);
    back->setObjectName("SettingsPosReturnButton");
    back->setMinimumHeight(48);
    QObject::connect(back, &QPushButton::clicked, page, [onReturnToHome] {
        if (onReturnToHome) onReturnToHome();
    });
    static_cast<QVBoxLayout*>(page->layout())->addWidget(back, 0, Qt::AlignHCenter);
    return page;
}

QWidget* makePromosPage() {
    auto* page = new QWidget;
    page->setObjectName("PromosPage");
    return page;
}

QWidget* makeRegisterDetailsPage(const RegisterPanelArgs& args) {
    QWidget* page = placeholder("RegisterDetailsWidget",
                                "RegisterDetailsWidget\n" + QString::fromStdString(args.registerId));
    page->setAutoFillBackground(true);
    auto* back = new QPushButton("Volver", page);
    back->setObjectName("RegisterDetailsBackButton");
    back->setMinimumHeight(48);
    QObject::connect(back, &QPushButton::clicked, page, [page] { viewkit::Navigator::of(page)->pop(); });
    static_cast<QVBoxLayout*>(page->layout())->addWidget(back, 0, Qt::AlignHCenter);
    return page;
}
