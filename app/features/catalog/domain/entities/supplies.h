#pragma once
// Supply lives beside Product: a supply holds a product and a product holds its supplies.
#include "features/catalog/domain/entities/product.h"
