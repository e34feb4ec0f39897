// Defines the ids that irequant.h declares, once for every module that
// links the supplement.
#include <initguid.h>

#include "irequant.h"
