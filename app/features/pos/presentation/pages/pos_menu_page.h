#pragma once
// "Menu" of the terminal's shell: the branch's catalogue with the availability switch and the selection
// for a product request ("Catálogo"), the selection with its quantities and note and the branch's requests
// ("Solicitar Productos"), and the approved requests to receive ("Recibir Pedido"). Each tab is its own
// widget that follows the shared state holders (catalogue, categories, branch inventory, product requests)
// row by row; the page keeps only the selection with its note, the chosen category and the current tab,
// and runs the request and the delivery.

#include "features/pos/presentation/pages/pos_menu_rules.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class MenuCatalogTab;
class MenuRequestsTab;
class QPushButton;
class QVBoxLayout;
struct ProductRequest;
namespace viewkit {
enum class Notice;
}

class PosMenuPage : public QWidget {
    Q_OBJECT
public:
    explicit PosMenuPage(QWidget* parent = nullptr);

    const QString& currentTab() const { return tab_; }
    void setCurrentTab(const QString& key);
    // The selection, in the order products were chosen (product id, quantity).
    const std::vector<std::pair<std::string, double>>& selection() const { return draft_.lines(); }
    // The shown tab's widget ("MenuCatalogTab", "MenuRequestsTab", "MenuReceiveTab").
    QWidget* currentTabWidget() const { return content_; }

    void _addToRequest(const std::string& productId);
    void _removeFromRequest(const std::string& productId);
    void _updateQuantity(const std::string& productId, double quantity);
    void _createProductRequest();
    void _refreshAllData();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QPushButton* _buildTabButton(const QString& label, const QString& key, const QString& icon);
    void showTab();
    void draftChanged();
    void updateBar();
    void receive(const ProductRequest& r);
    void notice(const QString& text, viewkit::Notice kind, int ms = 4000);

    QString tab_ = QStringLiteral("catalog");
    std::string category_;
    menurules::RequestDraft draft_;
    bool started_ = false;

    std::vector<std::pair<QString, QPushButton*>> tabButtons_;
    QPushButton* send_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QWidget* content_ = nullptr;
    QPointer<MenuCatalogTab> catalog_;
    QPointer<MenuRequestsTab> requests_;
};
