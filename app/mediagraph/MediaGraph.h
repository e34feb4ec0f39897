// The media graph toolkit in one include.
#pragma once

#include "iDirectShowLog.h"
#include "nDXError.h"
#include "DSIntWrapper.h"
#include "WrappersGraph.h"
#include "WrappersFilter.h"
#include "WrappersTimeline.h"
#include "nAMTimeline.h"
#include "nMediaType.h"
#include "GuidNames.h"
#include "GraphUtilities.h"
#include "GraphDiagnostics.h"
#include "nBaseFilter.h"
#include "nFilterGraph.h"
