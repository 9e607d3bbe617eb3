#pragma once
// The register panel's view of an open session (it fills the page; only the list scrolls): the session's
// movements, one row per movement kept in step with the feed row by row, and the footer with "Regresar",
// "Transferencia" and "Arqueo y cierre". The panel places its banner and header at the top of the column.

#include "features/cajas/domain/entities/register_movement.h"
#include "viewkit/list_model.h"

#include <QWidget>

#include <functional>

class ModelWidgetList;
class QStackedWidget;
class QVBoxLayout;
class RegisterPanelFeed;
namespace components {
class BusyButton;
}

class RegisterOpenView : public QWidget {
public:
    struct Actions {
        std::function<void()> back;
        std::function<void()> transfer;
        std::function<void()> cashClose;
    };
    // Follows the feed's movements while both live.
    RegisterOpenView(RegisterPanelFeed& feed, Actions actions, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return column_; }
    // While a transfer is being posted: "Transferencia" turns and takes no taps.
    void setTransferring(bool transferring);

private:
    void markDividers();

    QVBoxLayout* column_;
    QStackedWidget* movements_;
    viewkit::ListModel<RegisterMovement>* model_;
    ModelWidgetList* rows_;
    components::BusyButton* transferButton_;
    viewkit::Subscription subscription_;
};
