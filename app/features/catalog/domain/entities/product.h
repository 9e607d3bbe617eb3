#pragma once
// A catalogue product: a document of "products", or a product map embedded in a cart line or a sold line.
// Options (`toppings`) are complete products with their own price and their own options, to any depth.
//
//   Product p = Product::fromJson(doc.data());          // throws on a mistyped field
//   Product withOptions = p.copyWith({cheese, fries});  // the cart stores a product with its choices
//   p.selectionKey();                                   // "P(A(X)+B)"
//   Product::optionsTotal(withOptions.toppings);        // the price of the chosen options

#include "cloud/value.h"
#include "common/date_time.h"

#include <optional>
#include <string>
#include <vector>

struct Supply;
struct PackageItem;

struct Product {
    std::string id;
    std::string orgId;
    std::string type;  // "Producto", "Paquete" or "Servicio"
    std::string name;
    std::string description;
    std::string categoria;  // the id of the product's category
    double costo = 0;
    double price = 0;  // stored as "precio", pesos
    std::optional<double> stock;
    double inventarioMinimo = 0;  // read and copied, never written
    std::string unidad;
    std::string imageUrl;
    std::optional<std::vector<PackageItem>> packageProducts;
    std::optional<std::vector<Supply>> supplies;
    std::vector<Product> toppings;   // the nested options
    std::optional<std::string> sku;  // also the barcode
    bool active = true;
    std::optional<bool> isCoockable;
    corvane::DateTime timestamp;

    // Reads a product map; a failure (here or in a nested product) writes two console lines and is raised
    // again.
    static Product fromJson(const cloud::Map& json);
    cloud::Map toJson() const;

    // The same product with `newToppings` as its options.
    Product copyWith(std::vector<Product> newToppings) const;

    // The option key: the id, then the sorted keys of the options in parentheses joined by "+".
    std::string selectionKey() const;
    // The price of a set of chosen options with their own chosen options; no list gives 0.
    static double optionsTotal(const std::vector<Product>* options);
    static double optionsTotal(const std::vector<Product>& options) { return optionsTotal(&options); }

    bool operator==(const Product& other) const;
};

// One supply of a product: what it is made of; the optional ones are offered as options.
struct Supply {
    Product product;
    double quantity = 0;
    bool isDefault = false;
    bool isOptional = false;

    static Supply fromJson(const cloud::Map& json);
    cloud::Map toJson() const;
    bool operator==(const Supply&) const = default;
};

// One product inside a package.
struct PackageItem {
    Product product;
    double quantity = 0;

    static PackageItem fromJson(const cloud::Map& json);
    cloud::Map toJson() const;
    bool operator==(const PackageItem&) const = default;
};
