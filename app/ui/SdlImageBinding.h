// The picture loader, bound on first use: "sdlimage.dll" (ours, carrying
// SDL2 and SDL2_image) exports IMG_Load, SDL_ConvertSurface and
// SDL_FreeSurface under their own names. Without it, pictures cannot be
// loaded and the callers say so; nothing else of the program needs it.
#pragma once

#include <SDL.h>

struct SdlImageCalls {
    SDL_Surface*(SDLCALL* load)(const char* file);
    SDL_Surface*(SDLCALL* convert)(SDL_Surface* source, const SDL_PixelFormat* format, Uint32 flags);
    void(SDLCALL* free)(SDL_Surface* surface);
};

// The three calls, binding the library on the first call; null when it or
// one of its exports is missing (tried again on the next call).
const SdlImageCalls* BindSdlImage();
// Test hook: the library's file name (null: "sdlimage.dll"); forgets the
// binding, so the next call loads that library.
void SetSdlImageLibrary(const char* name);
