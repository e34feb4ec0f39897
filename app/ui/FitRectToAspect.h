// Fitting a picture into a window or cell, for the video windows and the
// UI's pictures alike.
#pragma once

#include <windows.h>

// Replaces inner by the largest rectangle of inner's aspect ratio centred
// in outer (640 × 480 around a 720 × 576 picture: 600 × 480 at left 20).
// A picture without area shrinks to a line at the centre; when the window
// has no area either, inner becomes a copy of outer.
void FitRectToAspect(const RECT* outer, RECT* inner);
