/*
 * Fills a store with a small, consistent demonstration business and the accounts to sign in to it.
 * demoDocuments builds the fixed documents in memory, with no access to the store; seedDemo then
 * finds or creates the accounts, adds the users and membership documents that depend on them, and
 * writes the whole list in order. The documents refer to one another by id (branch to register,
 * inventory to product, product to category), so an id changed in one place must be changed in the
 * others. Times come from a single clock reading, kept both as a timestamp and as text.
 */
#include "localcloud/seed/demo_seed.h"

#include "localcloud/seed/seed_documents.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QUrl>

namespace localcloud {
namespace {

using cloud::List;
using cloud::Map;
using cloud::Timestamp;
using cloud::Value;

// These ids fill the fields of the documents below, but some paths spell them out again
// ("organizations/org-demo", "branches/suc-centro", "warehouses/alm-centro", the memberships'
// names), so a change here must be carried over to those literals.
constexpr const char* kOrg = "org-demo";
constexpr const char* kBranch = "suc-centro";
constexpr const char* kWarehouse = "alm-centro";

// One document waiting to be written: where it goes and its fields. The position in the list is
// the order of writing.
struct Doc {
    std::string path;
    Map data;
};

// A cash count with nothing in the drawer: eleven denominations, each present with an explicit 0,
// so a reader finds the full set of keys before the first count.
Map zeroBreakdown() {
    Map m;
    for (const char* k : {"bill1000", "bill500", "bill200", "bill100", "bill50", "bill20", "coin10", "coin5", "coin2",
                          "coin1", "dollar1"})
        m.set(k, Value(0));
    return m;
}

// One row of the register table in demoDocuments. The texts are plain pointers, meant for string
// literals. `type` and `isCash` say related things separately, so a new row has to keep them in
// agreement: "cash" goes with true, "card" and "transfer" with false.
struct Register {
    const char* id;
    const char* description;
    const char* paymentForm;
    const char* type;
    bool isCash;
    bool isHub;
    bool requireCashBreakdown;
    std::optional<double> limite;
};

// Builds the stored form of a table row. A register that takes cash starts with a zeroed
// breakdown, while the others hold null under the same key, so the key is there in both cases.
Map registerDoc(const Register& r, Timestamp now) {
    return Map{
        {"id", r.id},
        {"orgId", kOrg},
        {"branchId", kBranch},
        {"description", r.description},
        {"payment_form", r.paymentForm},
        {"type", r.type},
        {"createdAt", now},
        {"lastUpdated", now},
        {"cashBreakdown", r.isCash ? Value(zeroBreakdown()) : Value()},
        {"limite", r.limite},
        {"isDriveThru", false},
        {"llevarPorDefault", false},
        {"showOutOfStock", true},
        {"isHub", r.isHub},
        {"requireCashBreakdown", r.requireCashBreakdown},
        {"isCash", r.isCash},
    };
}

// The varying part of a catalogue entry; productDoc adds what the entries share. `categoria` holds
// a category's id, not its name, and is copied into the branch inventory as categoryId.
// `isCoockable` has three states: true for the burger, false for the delivery service, unset for
// the rest.
struct Product {
    const char* id;
    const char* type;
    const char* name;
    const char* description;
    const char* categoria;
    const char* unidad;
    double costo;
    double precio;
    std::optional<std::string> sku;
    std::optional<bool> isCoockable;
};

// Makes a complete product document, which is also the form embedded inside other products. An
// ordinary product with options passes `supplies`, a package passes `packageProducts`, and the one
// not given stays null. `stock` is null because quantities live in the branch inventory and
// warehouse rows. `timestamp` is text here, unlike the timestamp values of the branch and the
// contacts.
Map productDoc(const Product& p, const std::string& isoNow, Value supplies = Value(), Value packageProducts = Value()) {
    return Map{
        {"id", p.id},
        {"orgId", kOrg},
        {"type", p.type},
        {"name", p.name},
        {"description", p.description},
        {"categoria", p.categoria},
        {"unidad", p.unidad},
        {"imageUrl", ""},
        {"costo", p.costo},
        {"precio", p.precio},
        {"stock", Value()},
        {"sku", p.sku},
        {"active", true},
        {"isCoockable", p.isCoockable},
        {"toppings", List{}},
        {"supplies", std::move(supplies)},
        {"packageProducts", std::move(packageProducts)},
        {"timestamp", isoNow},
    };
}

// Wraps a product as an option of another one. The product is embedded whole, not by id, so a
// later change to the catalogue entry does not reach the copy. The two flags are independent: an
// option can be included from the start and still be removable.
Map supply(Map product, bool isDefault, bool isOptional) {
    return Map{
        {"product", std::move(product)}, {"quantity", 1.0}, {"isDefault", isDefault}, {"isOptional", isOptional}};
}

// Starts from the common users document and fills in the fields that grantMembership would
// otherwise provide, plus the register, so that a demo account can sign in without a separate
// grant. `employeeId` must be the one its membership is named by.
Map userDoc(const std::string& uid, const std::string& email, const char* name, const char* lastName,
            const char* cajaId, const char* employeeId) {
    Map doc = newUsersDocument(uid, email, name, lastName);
    doc.set("orgId", kOrg);
    doc.set("branchId", kBranch);
    doc.set("cajaId", cajaId);
    doc.set("employeerId", employeeId);
    doc.set("lastOrgUsed", kOrg);
    return doc;
}

// The demo employees share the card register, the transfer register and the warehouse and differ
// in the cash register. The final true makes this branch their default one.
Map membershipDoc(const char* employeeId, const char* cash) {
    return membershipDocument(employeeId, kOrg, kBranch,
                              MembershipTools{cash, {"tarjeta-1"}, {"transfer-1"}, {kWarehouse}}, true);
}

// Takes the time in both forms from the caller and reads no clock, so the documents of one run
// agree on their moment. Products are built before the inventory and the request, which read ids,
// names and prices back out of the finished maps.
std::vector<Doc> demoDocuments(Timestamp now, const std::string& isoNow) {
    std::vector<Doc> docs;
    docs.push_back(
        {"organizations/org-demo", Map{
                                       {"id", kOrg},
                                       {"name", "Corvane Demo"},
                                       {"description", "Organización de demostración"},
                                       {"logoUrl", ""},
                                       {"orgId", kOrg},
                                       {"dollarPrice", 17.5},
                                       {"fiscal_data", Map{{"companyName", "Corvane Demo SA de CV"},
                                                           {"taxId", "CDE010101AB1"},
                                                           {"address", Map{{"street", "Av. Constitución 100"},
                                                                           {"city", "Monterrey"},
                                                                           {"state", "Nuevo León"},
                                                                           {"zip", "64000"},
                                                                           {"country", "México"}}}}},
                                   }});
    // defaultWarehouseId and defaultRegisterId point to documents added further down; renaming
    // "caja-1" in the register table would leave the branch with a default that does not exist.
    docs.push_back({"branches/suc-centro", Map{
                                               {"id", kBranch},
                                               {"orgId", kOrg},
                                               {"name", "Sucursal Centro"},
                                               {"description", "Sucursal de demostración"},
                                               {"imageUrl", ""},
                                               {"location", "Av. Constitución 100, Centro, Monterrey"},
                                               {"phoneNumber", "8180000001"},
                                               {"email", "centro@corvane.test"},
                                               {"website", Value()},
                                               {"latitude", 25.6714},
                                               {"longitude", -100.3096},
                                               {"timestamp", now},
                                               {"isOpen", true},
                                               {"defaultWarehouseId", kWarehouse},
                                               {"defaultRegisterId", "caja-1"},
                                           }});
    // The branchId ties the warehouse to the branch; grantMembership compares that field before it
    // gives a warehouse to an employee.
    docs.push_back({"warehouses/alm-centro", Map{{"id", kWarehouse},
                                                 {"branchId", kBranch},
                                                 {"name", "Almacén Centro"},
                                                 {"displayName", "Almacén Centro"},
                                                 {"orgId", kOrg}}});

    // Two cash registers and one each for cards and transfers. "caja-1" has a limit of 5000 and
    // asks for a count by denominations; "hub-1" takes cash too but is marked as the hub and has
    // neither. The memberships below name these ids.
    const Register registers[] = {
        {"caja-1", "Caja 1", "efectivo", "cash", true, false, true, 5000.0},
        {"tarjeta-1", "Terminal tarjeta", "tarjeta", "card", false, false, false, std::nullopt},
        {"transfer-1", "Transferencias", "transferencia", "transfer", false, false, false, std::nullopt},
        {"hub-1", "Caja concentradora", "efectivo", "cash", true, true, false, std::nullopt},
    };
    // The id is used twice, in the path and inside the document, and the two must agree: lookups
    // go by the path, other documents refer to the field.
    for (const auto& r : registers) docs.push_back({std::string("registers/") + r.id, registerDoc(r, now)});

    // A product's `categoria` has to be one of these ids, or its category would lead nowhere.
    const std::pair<const char*, const char*> categories[] = {
        {"cat-hamburguesas", "Hamburguesas"}, {"cat-bebidas", "Bebidas"}, {"cat-combos", "Combos"},
        {"cat-servicios", "Servicios"},       {"cat-extras", "Extras"},
    };
    // The description is derived from the name, giving "Categoría Bebidas" for "cat-bebidas". The
    // null branchId ties the category to no particular branch.
    for (const auto& [id, name] : categories)
        docs.push_back({std::string("categories/") + id, Map{{"id", id},
                                                             {"name", name},
                                                             {"orgId", kOrg},
                                                             {"description", std::string("Categoría ") + name},
                                                             {"branchId", Value()},
                                                             {"active", true}}});

    // Options nest: the burger's fries carry their own optional sauce.
    const Product pan{"prod-pan", "Producto", "Pan", "Pan para hamburguesa", "cat-extras",
                      "pieza",    3.0,        0.0,   std::nullopt,           std::nullopt};
    // An option with a price of its own, 15 against a cost of 5; the bread above costs 3 and is
    // priced at 0, so it adds nothing to the burger.
    const Product queso{"prod-queso-extra", "Producto",  "Queso extra", "Rebanada de queso",
                        "cat-extras",       "pieza",     5.0,           15.0,
                        std::nullopt,       std::nullopt};
    const Product salsa{"prod-salsa-bbq", "Producto", "Salsa BBQ", "Salsa barbecue", "cat-extras",
                        "pieza",          1.5,        5.0,         std::nullopt,     std::nullopt};
    // Both an option of the burger and a product with an option of its own, which is what makes
    // the nesting two levels deep.
    const Product papas{"prod-papas", "Producto", "Papas", "Papas a la francesa", "cat-extras",
                        "pieza",      8.0,        25.0,    std::nullopt,          std::nullopt};
    // The one entry with isCoockable true. Its code is text, as codes are identifiers and not
    // numbers to compute with.
    const Product hamburguesa{"prod-hamburguesa",
                              "Producto",
                              "Hamburguesa clásica",
                              "Carne de res, queso y vegetales",
                              "cat-hamburguesas",
                              "pieza",
                              35.0,
                              89.0,
                              std::string("7501000000011"),
                              true};
    const Product refresco{"prod-refresco",
                           "Producto",
                           "Refresco 600 ml",
                           "Refresco de cola 600 ml",
                           "cat-bebidas",
                           "pieza",
                           10.0,
                           25.0,
                           std::string("7501000000028"),
                           std::nullopt};
    // The cost of 45 is that of its parts, 35 for the burger and 10 for the drink. It is typed in,
    // not computed, so a change to either part has to be repeated here.
    const Product combo{
        "paq-combo", "Paquete",    "Combo hamburguesa", "Hamburguesa clásica y refresco", "cat-combos", "pieza", 45.0,
        119.0,       std::nullopt, std::nullopt};
    // A service has no goods behind it: its cost is 0, its unit is "servicio", and the stock rows
    // below give it 0 while it stays active at the branch.
    const Product domicilio{"serv-domicilio",
                            "Servicio",
                            "Envío a domicilio",
                            "Entrega en la zona centro",
                            "cat-servicios",
                            "servicio",
                            0.0,
                            30.0,
                            std::nullopt,
                            false};

    // The maps are built from the inside out, because each one embeds finished copies: sauce, then
    // fries, then burger, then combo. Building the burger before the fries had their sauce would
    // freeze it without that option.
    const Map salsaMap = productDoc(salsa, isoNow);
    const Map papasMap = productDoc(papas, isoNow, List{supply(salsaMap, false, true)});
    const Map quesoMap = productDoc(queso, isoNow);
    const Map panMap = productDoc(pan, isoNow);
    // The three flag combinations in use: bread is included and fixed (true, false), extra cheese
    // is offered but not included (false, true), fries are included and can be taken off (true,
    // true).
    const Map hamburguesaMap =
        productDoc(hamburguesa, isoNow,
                   List{supply(panMap, true, false), supply(quesoMap, false, true), supply(papasMap, true, true)});
    const Map refrescoMap = productDoc(refresco, isoNow);
    // The empty Value() holds the place of `supplies`, so that the list lands in
    // `packageProducts`. Its entries have a product and a quantity but no option flags. Followed
    // down, the combo holds the burger, which holds the fries, which hold the sauce.
    const Map comboMap = productDoc(
        combo, isoNow, Value(),
        List{Map{{"product", hamburguesaMap}, {"quantity", 1.0}}, Map{{"product", refrescoMap}, {"quantity", 1.0}}});
    const Map domicilioMap = productDoc(domicilio, isoNow);
    // Two products whose codes the scanner refuses on a fresh start: one sold out in the warehouse, one
    // switched off at the branch.
    const Product agua{
        "prod-agua", "Producto", "Agua natural 1 L",           "Agua purificada 1 L", "cat-bebidas", "pieza",
        6.0,         18.0,       std::string("7501000000035"), std::nullopt};
    // The one switched off at the branch: it has 20 in stock, so its inactive inventory row is the
    // sole reason to refuse it.
    const Product malteada{"prod-malteada",
                           "Producto",
                           "Malteada de vainilla",
                           "Malteada de vainilla 400 ml",
                           "cat-bebidas",
                           "pieza",
                           15.0,
                           45.0,
                           std::string("7501000000042"),
                           std::nullopt};
    const Map aguaMap = productDoc(agua, isoNow);
    const Map malteadaMap = productDoc(malteada, isoNow);
    // The loop goes over pointers to avoid an extra copy of these nested maps; `*m` is then
    // copied, not moved, since the inventory and the request below still read from them. The path
    // is taken from the map's own id.
    for (const Map* m : {&hamburguesaMap, &quesoMap, &papasMap, &salsaMap, &panMap, &refrescoMap, &comboMap,
                         &domicilioMap, &aguaMap, &malteadaMap})
        docs.push_back({"products/" + m->get("id").asString(), *m});

    // `product` points to a map local to demoDocuments, so a row is usable only within this
    // function.
    struct Inventory {
        const Map* product;
        bool active;
        double stock;
    };
    // Nine of the ten products; the bread is left out so that the approved request below can bring
    // in something the branch does not carry. Water is active with 0 in stock and the milkshake
    // inactive with 20, the two refusals described above. The quantities repeat those of the
    // warehouse rows further down and must be changed together with them.
    const Inventory inventory[] = {
        {&hamburguesaMap, true, 40.0}, {&refrescoMap, true, 100.0}, {&comboMap, true, 40.0},
        {&domicilioMap, true, 0.0},    {&quesoMap, false, 50.0},    {&papasMap, false, 50.0},
        {&salsaMap, false, 50.0},      {&aguaMap, true, 0.0},       {&malteadaMap, false, 20.0},
    };
    // Category and price are read from the product's map, so the branch starts at the catalogue's
    // prices: the burger's row gets "cat-hamburguesas" and 89.
    for (const auto& inv : inventory) {
        const std::string productId = inv.product->get("id").asString();
        // Branch and product joined, as in "suc-centro_prod-refresco". copyCatalogue forms its ids
        // the same way and relies on that to recognise rows a branch already has.
        const std::string id = std::string(kBranch) + "_" + productId;
        docs.push_back({"branchInventory/" + id, Map{
                                                     {"id", id},
                                                     {"branchId", kBranch},
                                                     {"productId", productId},
                                                     {"categoryId", inv.product->get("categoria").asString()},
                                                     {"active", inv.active},
                                                     {"price", inv.product->get("precio").asDouble()},
                                                     {"stock", inv.stock},
                                                     {"minStock", 5.0},
                                                     {"updatedAt", now},
                                                     {"orgId", kOrg},
                                                 }});
    }

    // An approved request from the warehouse, so that "Recibir Pedido" has something on a fresh start:
    // new prices for a product the branch has and one it does not carry yet.
    auto requestItem = [](const Map& product, double quantity, double unitPrice) {
        // Describes a line that was approved in full and not yet shipped: the approved quantity
        // equals the requested one and the shipped quantity is null. Id, name and unit come from
        // the product, but the unit price is given separately, because the request is meant to
        // bring new prices.
        return Value(Map{{"productId", product.get("id")},
                         {"productName", product.get("name")},
                         {"productImage", ""},
                         {"requestedQuantity", quantity},
                         {"approvedQuantity", quantity},
                         {"shippedQuantity", Value()},
                         {"unitPrice", unitPrice},
                         {"unit", product.get("unidad")},
                         {"notes", Value()},
                         {"currentStock", 0.0},
                         {"requestedStock", quantity}});
    };
    // The drink comes at 26 against a catalogue price of 25, and the bread is the product without
    // an inventory row. The total is worked out from the same figures as the lines, 24 × 26 + 50 ×
    // 3.5 = 624 + 175 = 799, so a changed quantity or price must be changed in both places.
    // Approval is filled in while shipping and delivery are null, which leaves the request waiting
    // to be received.
    docs.push_back({"productRequests/1733420000417",
                    Map{{"id", "1733420000417"},
                        {"orgId", kOrg},
                        {"branchId", kBranch},
                        {"branchName", "Sucursal"},
                        {"requestedByUserId", ""},
                        {"requestedByName", "Ana Demo"},
                        {"items", List{requestItem(refrescoMap, 24.0, 26.0), requestItem(panMap, 50.0, 3.5)}},
                        {"status", "approved"},
                        {"rejectionReason", Value()},
                        {"approvedByUserId", ""},
                        {"approvedByName", "Almacén Central"},
                        {"shippedByUserId", Value()},
                        {"shippedByName", Value()},
                        {"timestamp", isoNow},
                        {"approvedAt", isoNow},
                        {"shippedAt", Value()},
                        {"deliveredAt", Value()},
                        {"notes", "Surtido semanal"},
                        {"totalAmount", 24.0 * 26.0 + 50.0 * 3.5}}});

    // One stock row per product of the catalogue (the service holds none to sell; the water is sold out).
    const std::pair<const char*, double> stock[] = {
        {"prod-hamburguesa", 40.0}, {"prod-refresco", 100.0}, {"paq-combo", 40.0},      {"serv-domicilio", 0.0},
        {"prod-queso-extra", 50.0}, {"prod-papas", 50.0},     {"prod-salsa-bbq", 50.0}, {"prod-pan", 50.0},
        {"prod-agua", 0.0},         {"prod-malteada", 20.0},
    };
    // The table's number becomes the unrestricted quantity, with nothing blocked or in inspection.
    // Ids join warehouse and product, as in "alm-centro_prod-pan"; the bread has a row here
    // although the branch inventory has none.
    for (const auto& [productId, unrestricted] : stock) {
        const std::string id = std::string(kWarehouse) + "_" + productId;
        docs.push_back(
            {"warehouse-stock/" + id,
             Map{
                 {"id", id},
                 {"warehouseId", kWarehouse},
                 {"productId", productId},
                 {"branchId", kBranch},
                 {"state", Map{{"unrestricted", unrestricted}, {"blocked", 0.0}, {"qualityInspection", 0.0}}},
                 {"updatedAt", isoNow},  // text: a timestamp here makes the stock scan refuse the product
                 {"orgId", kOrg},
             }});
    }

    // The complete case: tax data under camelCase keys, hasFiscalData true and a full fiscal
    // address. `interior` is empty text, not a missing key.
    docs.push_back({"contacts/cli-0001", Map{
                                             {"id", "cli-0001"},
                                             {"orgId", kOrg},
                                             {"type", "Customer"},
                                             {"name", "Comercial del Norte"},
                                             {"telephone", "8180000000"},
                                             {"email", "compras@comercialdelnorte.test"},
                                             {"imageUrl", ""},
                                             {"legalName", "COMERCIAL DEL NORTE SA DE CV"},
                                             {"taxId", "CNO0101019X1"},
                                             {"taxSystem", "601"},
                                             {"timestamp", now},
                                             {"facturapiCustomerId", Value()},
                                             {"hasFiscalData", true},
                                             {"fiscal_address", Map{{"street", "Av. Juárez"},
                                                                    {"exterior", "100"},
                                                                    {"interior", ""},
                                                                    {"neighborhood", "Centro"},
                                                                    {"city", "Monterrey"},
                                                                    {"municipality", "Monterrey"},
                                                                    {"state", "Nuevo León"},
                                                                    {"country", "México"},
                                                                    {"zip", "64000"}}},
                                         }});
    // A few more customers for the contact picker: without tax data, with the legacy snake_case keys,
    // and with a second fiscal address.
    docs.push_back({"contacts/cli-0002", Map{{"id", "cli-0002"},
                                             {"orgId", kOrg},
                                             {"type", "Customer"},
                                             {"name", "María López"},
                                             {"telephone", "8112345678"},
                                             {"email", "maria.lopez@correo.test"},
                                             {"imageUrl", ""},
                                             {"timestamp", now},
                                             {"hasFiscalData", false}}});
    // legal_name, tax_id and tax_system stand in for legalName, taxId and taxSystem, while
    // hasFiscalData and fiscal_address keep their usual keys. Code that looks for the camelCase
    // names alone finds no tax data here in spite of the flag.
    docs.push_back({"contacts/cli-0003", Map{{"id", "cli-0003"},
                                             {"orgId", kOrg},
                                             {"type", "Customer"},
                                             {"name", "Taquería El Güero"},
                                             {"telephone", "8187654321"},
                                             {"email", "facturas@elguero.test"},
                                             {"imageUrl", ""},
                                             {"legal_name", "TAQUERIA EL GUERO SA DE CV"},
                                             {"tax_id", "TEG0202029A2"},
                                             {"tax_system", "601"},
                                             {"timestamp", now},
                                             {"hasFiscalData", true},
                                             {"fiscal_address", Map{{"street", "Calle Morelos"},
                                                                    {"exterior", "245"},
                                                                    {"interior", "B"},
                                                                    {"neighborhood", "Centro"},
                                                                    {"city", "Monterrey"},
                                                                    {"municipality", "Monterrey"},
                                                                    {"state", "Nuevo León"},
                                                                    {"country", "México"},
                                                                    {"zip", "64010"}}}}});
    // The email is present but empty, which together with the absent tax fields makes this the
    // barest of the contacts.
    docs.push_back({"contacts/cli-0004", Map{{"id", "cli-0004"},
                                             {"orgId", kOrg},
                                             {"type", "Customer"},
                                             {"name", "Juan Pérez"},
                                             {"telephone", "8100001111"},
                                             {"email", ""},
                                             {"imageUrl", ""},
                                             {"timestamp", now},
                                             {"hasFiscalData", false}}});
    // Same camelCase shape as the first contact but another fiscal address, so that choosing
    // between the two visibly changes the tax details.
    docs.push_back({"contacts/cli-0005", Map{{"id", "cli-0005"},
                                             {"orgId", kOrg},
                                             {"type", "Customer"},
                                             {"name", "Distribuidora Regia"},
                                             {"telephone", "8183334444"},
                                             {"email", "compras@regia.test"},
                                             {"imageUrl", ""},
                                             {"legalName", "DISTRIBUIDORA REGIA SA DE CV"},
                                             {"taxId", "DRE0303039B3"},
                                             {"taxSystem", "601"},
                                             {"timestamp", now},
                                             {"facturapiCustomerId", Value()},
                                             {"hasFiscalData", true},
                                             {"fiscal_address", Map{{"street", "Av. Constitución"},
                                                                    {"exterior", "1500"},
                                                                    {"interior", ""},
                                                                    {"neighborhood", "Obispado"},
                                                                    {"city", "Monterrey"},
                                                                    {"municipality", "Monterrey"},
                                                                    {"state", "Nuevo León"},
                                                                    {"country", "México"},
                                                                    {"zip", "64060"}}}}});
    // Users and memberships are not in the list yet: a users document is named by its account's
    // uid, which seedDemo learns only from the auth provider.
    return docs;
}

// What seedDemo needs for one account and its users document. `cajaId` must be a register of the
// table above, and `employeeId` must match the membership added next to it.
struct DemoUser {
    const char* email;
    const char* name;
    const char* lastName;
    const char* cajaId;
    const char* employeeId;
};

// The account's uid; creates it (printing the password once) when missing.
// " --store <address>" for the printed commands (a database password never printed); empty for none.
std::string storeArgument(const std::string& address) {
    // No address given means that the printed command needs no option.
    if (address.empty()) return {};
    QUrl url(QString::fromStdString(address));
    std::string shown = address;
    // A scheme of a single letter is taken for a Windows drive: "C:/datos" parses as a URL with
    // scheme "c" and would be rewritten by toString(), so it is shown as it was typed. Plain paths
    // have no scheme and pass unchanged as well.
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1) {
        // A null password drops that part of the URL, so "user:password" before the host is shown
        // as "user".
        url.setPassword(QString());
        shown = url.toString().toStdString();
    }
    // The leading space lets the caller append the result straight after the program's name,
    // whether or not it is empty.
    return " --store " + shown;
}

// Returns the uid of the account with this email, creating it if needed. An account found at the
// start is left as it is: its password is unchanged, nothing is printed and it is not listed in
// the result.
std::string ensureAccount(AuthProvider& auth, const DemoUser& u, std::ostream& out, SeedResult& result,
                          const SeedOptions& options) {
    if (auto existing = auth.findByEmail(u.email)) return existing->uid;
    std::string password;
    try {
        // The provider hands the new account's password back through the last argument, which is
        // where the text printed below gets it.
        const AccountInfo account = auth.createAccount(u.email, "", &password);
        out << "Usuario de demostración: " << u.email << "\nContraseña: " << password
            << "\n(Se muestra solo esta vez; cámbiala con: corvane-cloud" << storeArgument(options.storeAddress)
            << " reset-password " << u.email << ")\n";
        // The password is not shown again, so it is pushed out at once; left in the buffer, it
        // could be lost if a later step of the seeding ended the program.
        out.flush();
        // Reached only when this call made the account, so the result does not list those that
        // existed before.
        result.createdAccounts.push_back(u.email);
        return account.uid;
    } catch (const cloud::AuthException& e) {
        // Another terminal created it a moment ago.
        if (e.code() == "email-already-in-use") {
            // The first lookup missed the account and the creation then collided with it, so a
            // second lookup takes its uid. No password is printed in this case, as this process
            // does not know it.
            if (auto existing = auth.findByEmail(u.email)) return existing->uid;
        }
        // Other failures go on to the caller, and so does the collision if the second lookup finds
        // nothing.
        throw;
    }
}

}  // namespace

// Any organisation counts, not just the demo one, and other collections are not looked at. One
// document is enough to decide, hence the limit.
QCoro::Task<bool> storeIsEmpty(cloud::Firestore& db) {
    const cloud::QuerySnapshot snap = co_await db.collection("organizations").limit(1).get();
    co_return snap.empty();
}

// `options` is taken by value so that it outlives the suspensions of the coroutine; `db`, `auth`
// and `out` are references and must stay alive until the task is done.
QCoro::Task<SeedResult> seedDemo(cloud::Firestore& db, AuthProvider& auth, std::ostream& out, SeedOptions options) {
    SeedResult result;
    // One reading of the program's clock serves both forms below; two readings could give
    // documents of the same run different times.
    const QDateTime nowDt = corvane::Clock::now();
    const Timestamp now = Timestamp::fromMillis(nowDt.toMSecsSinceEpoch());
    // Local time with milliseconds and no zone offset, for the fields that are stored as text.
    const std::string isoNow = nowDt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();

    std::vector<Doc> docs = demoDocuments(now, isoNow);
    const DemoUser cashier{"cajero@corvane.test", "Ana", "Demo", "caja-1", "EMP-0001"};
    // The account comes first because its uid is both the name of the users document and a value
    // inside it. Accounts are settled before the first document is written, so a failure here
    // leaves the store's documents untouched.
    const std::string cashierUid = ensureAccount(auth, cashier, out, result, options);
    docs.push_back({"users/" + cashierUid, userDoc(cashierUid, cashier.email, cashier.name, cashier.lastName,
                                                   cashier.cajaId, cashier.employeeId)});
    // The name joins the employee id and the branch id, the same form grantMembership writes, so a
    // later grant for this employee at this branch replaces this document.
    docs.push_back({"user-memberships/EMP-0001_suc-centro", membershipDoc("EMP-0001", "caja-1")});
    // The supervisor is optional, but "hub-1" is part of the fixed documents, so the register
    // exists even when nobody is assigned to it.
    if (options.withHubUser) {
        const DemoUser supervisor{"supervisor@corvane.test", "Luis", "Supervisor", "hub-1", "EMP-0002"};
        const std::string uid = ensureAccount(auth, supervisor, out, result, options);
        docs.push_back({"users/" + uid, userDoc(uid, supervisor.email, supervisor.name, supervisor.lastName,
                                                supervisor.cajaId, supervisor.employeeId)});
        // Here the hub register takes the place of the cashier's drawer as the membership's cash
        // register.
        docs.push_back({"user-memberships/EMP-0002_suc-centro", membershipDoc("EMP-0002", "hub-1")});
    }
    // Documents are written one after another, each awaited, and not in a transaction: if a write
    // fails, those before it remain. set replaces a document whole, so seeding again returns these
    // paths to their starting values. The data is moved out, which leaves `docs` of no further
    // use.
    for (auto& d : docs) co_await db.doc(d.path).set(std::move(d.data));
    co_return result;
}

}  // namespace localcloud
