#pragma once
// PackageItem lives beside Product: a package item holds a product and a product holds its contents.
#include "features/catalog/domain/entities/product.h"
