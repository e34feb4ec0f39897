// Where the splitter's media types come from: the DirectShow base classes'
// CMediaType, the format structures and the media-type GUIDs (ours for the
// ones MinGW lacks).
#pragma once

#include <MediaType.h>

#include <amvideo.h>
#include <dvdmedia.h>
#include <mmreg.h>
#include <uuids.h>

#include <mpeg_subtypes.h>
