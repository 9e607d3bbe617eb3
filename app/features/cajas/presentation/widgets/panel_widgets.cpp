/*
 * Builds the title bar shared by the register pages, handing the kit's bar one fixed set of looks,
 * sizes and margins, so that a page supplies just its title, a name and what going back does.
 */
#include "features/cajas/presentation/widgets/panel_widgets.h"

#include "components/title_bar.h"

namespace registers {

QWidget* makeTitleBar(const QString& title, const QString& name, std::function<void()> onBack, QWidget* parent) {
    // The object names derive from `name`: "Cash" gives CashBar, CashBackButton and CashTitle.
    return new components::TitleBar(title, std::move(onBack),
                                    {.bar = name + "Bar",
                                     .back = name + "BackButton",
                                     .title = name + "Title",
                                     .barLook = "registerTitleBar",
                                     .backLook = "registerBack",
                                     .titleLook = "registerPageTitle",
                                     .backSize = 52,
                                     .backTip = QStringLiteral("Regresar"),
                                     .margins = {8, 0, 16, 0},
                                     .spacing = 8},
                                    parent);
}

}  // namespace registers
