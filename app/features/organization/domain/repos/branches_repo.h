#pragma once
// The branch repository declares no operation: BranchCubit reads and writes branch documents itself. The
// root view keeps one instance for the whole run so that branch operations have a home when they come.

class BranchesRepo {
public:
    virtual ~BranchesRepo() = default;
};
