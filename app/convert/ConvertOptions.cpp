/*
 * Defines the conversion engine's global options; both integers start at 0.
 */
#include "ConvertOptions.h"

ConvertOptions g_ConvertOptions;
int g_DshowMux = 0;
int g_bTimelineExport = 0;
