/*
 * Gives the empty search interface a concrete type and adds nothing.
 */
#pragma once

#include "features/search/domain/repos/search_repo.h"

class FirebaseSearchRepo : public SearchRepo {};
