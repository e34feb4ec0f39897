// Deinterlacing by field blend: every row becomes a quarter of each
// neighbour and half of itself, so both fields of a frame meet in every
// row. The picture's first and last rows take themselves for the missing
// neighbour.
#pragma once

#include <VideoFrameLayout.h>

void BlendFields(const VideoFrameLayout& layout, const BYTE* src, BYTE* dst);
