#pragma once
// Shorter limits for the function calls of one test, restored when it ends, so that a hung server or a
// deadline is met in a fraction of a second instead of the terminal's seconds.
//
//   testsupport::ScopedFunctionLimits limits({.silentServer = 300ms, .call = 3s, .retryPause = 50ms});

#include "services/functions_client.h"

namespace testsupport {

class ScopedFunctionLimits {
public:
    explicit ScopedFunctionLimits(FunctionLimits limits) : saved_(FunctionsClient::limits()) {
        FunctionsClient::limits() = limits;
    }
    ~ScopedFunctionLimits() { FunctionsClient::limits() = saved_; }
    ScopedFunctionLimits(const ScopedFunctionLimits&) = delete;
    ScopedFunctionLimits& operator=(const ScopedFunctionLimits&) = delete;

private:
    FunctionLimits saved_;
};

}  // namespace testsupport
