#pragma once
// The AppUser made from the profile function's user record and one of its memberships, over a base user
// whose values stand wherever the reply has none. Sign-in builds on a fresh user (the authentication
// account's uid and e-mail); the branch switch builds on the current user. What belongs to a branch (the
// default warehouse and register, the display names) never carries over from the base: the repository
// adds the membership's branch's own (AuthRepo::withBranchDefaults). A pure function: no cloud, no session.
//
//   AppUser next = userFromMembership(current, record, &membership, ProfileReading::branchSwitch());

#include "features/auth/domain/entities/app_user.h"

// How the two callers read the reply.
struct ProfileReading {
    bool trimmed = false;        // texts and warehouse ids trimmed; else taken as stored
    bool nameFallbacks = false;  // "name" and "lastName" read where "firstname" and "lastname" are missing

    static ProfileReading signIn() { return {false, false}; }
    static ProfileReading branchSwitch() { return {true, true}; }
};

// Without a membership the user has no branch, registers, roles nor warehouses beyond the base's. Throws
// std::runtime_error when the membership's "roles" or "assignedWarehouses" is present but not a list.
AppUser userFromMembership(const AppUser& base, const cloud::Map& record, const cloud::Map* membership,
                           ProfileReading reading);
