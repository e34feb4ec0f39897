/*
 * Defines the process-wide aspect code, 0 until it is set.
 */
#include "SourceAspect.h"

int32_t g_SourceAspectCode = 0;
