#pragma once
// What the sales screen does with a scanned product: the branch must be open, the product active on the
// branch's menu and, with an active warehouse, in stock there; then it goes into the cart as a plain line.
//
//   bool added = co_await handleScannedProduct(this, product, stockRepo);

#include "features/catalog/domain/entities/product.h"

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class QWidget;
class WarehouseStockRepo;

// Reads BranchCubit, BranchInventoryCubit, AuthCubit and CartCubit from the screen's scope; `stock` answers
// the warehouse's stock. Notices go to the screen while it is shown. Answers whether the product was added.
QCoro::Task<bool> handleScannedProduct(QWidget* screen, Product product, WarehouseStockRepo& stock);
