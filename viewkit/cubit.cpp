#include "viewkit/cubit.h"
