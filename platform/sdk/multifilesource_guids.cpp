// Defines the ids that multifilesource.h declares, once for every module
// that links the supplement.
#include <initguid.h>

#include "multifilesource.h"
