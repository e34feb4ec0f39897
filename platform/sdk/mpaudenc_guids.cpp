// Defines the ids that mpaudenc.h declares.
#include <initguid.h>

#include "mpaudenc.h"
