// Defines the id that encoder_skip.h declares.
#include <initguid.h>

#include "encoder_skip.h"
