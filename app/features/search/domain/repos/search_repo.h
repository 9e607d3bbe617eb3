#pragma once
// The search feature's repository. The terminal offers no search; the interface has no operations.

class SearchRepo {
public:
    virtual ~SearchRepo() = default;
};
