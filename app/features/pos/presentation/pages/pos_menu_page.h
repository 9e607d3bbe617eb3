#pragma once
// "Menu" of the terminal's shell: the branch's catalogue with the availability switch and the selection
// for a product request ("Catálogo"), the selection with its quantities and note and the branch's requests
// ("Solicitar Productos"), and the approved requests to receive ("Recibir Pedido"). It keeps only the
// selection, the note, the chosen category and the current tab; everything else is the shared state
// holders' (catalogue, categories, branch inventory, product requests).

#include <QString>
#include <QWidget>

#include <map>
#include <string>
#include <utility>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QTextEdit;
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
    const std::vector<std::pair<std::string, double>>& selection() const { return selection_; }

    void _addToRequest(const std::string& productId);
    void _removeFromRequest(const std::string& productId);
    void _updateQuantity(const std::string& productId, double quantity);
    void _createProductRequest();
    void _refreshAllData();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QPushButton* _buildTabButton(const QString& label, const QString& key, const QString& icon);
    void rebuild();
    QWidget* _buildTabContent();
    QWidget* _buildCatalogTab();
    QWidget* _buildRequestsTab();
    QWidget* _buildReceiveTab();
    QWidget* buildCategoryBar();
    QWidget* buildProductGrid();
    QWidget* buildRequestCard(const ProductRequest& r);
    QWidget* buildReceiveCard(const ProductRequest& r);
    void receive(const ProductRequest& r);
    double quantityOf(const std::string& productId) const;
    void notice(const QString& text, viewkit::Notice kind, int ms = 4000);

    QString tab_ = QStringLiteral("catalog");
    std::string category_;
    std::vector<std::pair<std::string, double>> selection_;
    std::map<std::string, std::string> selectedNames_;  // product id -> its name when it was chosen
    QString note_;
    bool started_ = false;

    QHBoxLayout* tabBar_ = nullptr;
    std::vector<std::pair<QString, QPushButton*>> tabButtons_;
    QPushButton* send_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QWidget* content_ = nullptr;
    QTextEdit* noteEntry_ = nullptr;
};
