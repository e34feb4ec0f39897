// Frame size and picture aspect of a video media type.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <stdint.h>

// For FORMAT_VideoInfo, FORMAT_MPEGVideo, FORMAT_VideoInfo2 and
// FORMAT_MPEG2Video: the frame's width and (positive) height and its picture
// aspect in lowest terms, the MPEG sequence header in the format block going
// before the bitmap header. False, with all four 0, for any other format
// type and for a format block that is missing or shorter than the header its
// type implies; a sequence header that runs past the block is ignored.
bool GetVideoDimensions(const AM_MEDIA_TYPE* mt, int32_t* width, int32_t* height, int32_t* aspectX, int32_t* aspectY);
