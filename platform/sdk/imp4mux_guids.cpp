// Defines the ids that imp4mux.h declares, once for every module that links
// the supplement.
#include <initguid.h>

#include "imp4mux.h"
