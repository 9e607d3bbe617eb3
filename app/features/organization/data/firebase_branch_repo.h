/*
 * Gives BranchesRepo a separate Firebase type without adding any members.
 */
#pragma once

#include "features/organization/domain/repos/branches_repo.h"

class FirebaseBranchRepo : public BranchesRepo {};
