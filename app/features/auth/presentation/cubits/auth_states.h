#pragma once
// The session states. Plain values without equality: every emission reaches the listeners.

#include "features/auth/domain/entities/app_user.h"

#include <string>
#include <variant>

struct AuthInitial {};  // the state holder was just created
struct AuthLoading {};  // sign-in, sign-up or sign-out under way
struct Authenticated {  // signed in, with an organisation
    AppUser user;
};
struct NeedsUserTypeSelection {  // signed in, without an organisation (orgId empty)
    AppUser user;
};
struct Unauthenticated {};  // no signed-in user
struct AuthError {          // a failure to show
    std::string message;
};

using AuthState =
    std::variant<AuthInitial, AuthLoading, Authenticated, NeedsUserTypeSelection, Unauthenticated, AuthError>;
