// Defines the ids that imux.h declares, once for every module that links
// the supplement.
#include <initguid.h>

#include "imux.h"
