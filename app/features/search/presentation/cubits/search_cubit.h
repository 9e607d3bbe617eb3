#pragma once
// The search feature's state holder: stays in SearchInitial (the terminal offers no search).

#include "features/search/presentation/cubits/search_states.h"
#include "viewkit/cubit.h"

class SearchCubit : public viewkit::Cubit<SearchState> {
public:
    explicit SearchCubit(QObject* parent = nullptr) : viewkit::Cubit<SearchState>(SearchInitial{}, parent) {}
};
