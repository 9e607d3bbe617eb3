#pragma once
// The tree of the root view: the repositories and the state holders, reached by type from any view.
//
//   auto& orders = AppScope::of(this).get<OrderCubit>();     // made on first use, then kept
//
// Everything is registered in one place, app/app/app_registry.cpp.

#include "viewkit/scope.h"

using AppScope = viewkit::Scope;
