#pragma once

#include "common/app_scope.h"

// The repositories of the root view, made now in their fixed order (one line each).
void registerRepositories(AppScope& scope);

// The state holders of the root view, each made on its first use (one line each), and the checkout flow
// they share.
void registerStateHolders(AppScope& scope);
