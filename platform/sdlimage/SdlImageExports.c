/* The DLL only re-exports the libraries' own calls (sdlimage.def); this
 * table makes the linker take them from the static archives. */
#include <SDL.h>
#include <SDL_image.h>

void* const sdlimage_exports[] = {(void*)IMG_Load, (void*)SDL_ConvertSurface, (void*)SDL_FreeSurface};
