// Every cloud function the local cloud serves: one line each.
#include "localcloud/functions/function_registry.h"

namespace localcloud {

void registerAllFunctions(FunctionRegistry& registry) {
    (void)registry;
}

}  // namespace localcloud
