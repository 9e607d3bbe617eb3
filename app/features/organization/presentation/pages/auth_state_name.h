#pragma once
// The type name of a session state, for the onboarding pages' console lines.

#include "features/auth/presentation/cubits/auth_states.h"

#include <string>

inline std::string authStateName(const AuthState& s) {
    static const char* const kNames[] = {"AuthInitial",     "AuthLoading", "Authenticated", "NeedsUserTypeSelection",
                                         "Unauthenticated", "AuthError"};
    static_assert(std::variant_size_v<AuthState> == std::size(kNames));
    return kNames[s.index()];
}
