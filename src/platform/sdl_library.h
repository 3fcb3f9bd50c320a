#pragma once
// SDL2 and SDL2_image, opened the first time a run needs them: a window, a message box or an
// image to decode. Linked in, they and the sound, display and image libraries they pull in are
// loaded and relocated on every start, which costs headless runs, pictures and thumbnails more
// than the rest of their start-up.
#include <SDL.h>
#include <SDL_image.h>

#include <string>

namespace ostrevan {

// The SDL2 functions the program calls. A name that SDL's header defines as another function
// (SDL_BlitSurface is SDL_UpperBlit) stands for the function it names.
#define OSTREVAN_SDL_FUNCTIONS(F)                                                                      \
    F(SDL_InitSubSystem) F(SDL_QuitSubSystem) F(SDL_WasInit) F(SDL_Quit) F(SDL_SetHint) F(SDL_GetError) \
    F(SDL_ClearError) F(SDL_free) F(SDL_Delay) F(SDL_GetCurrentVideoDriver) F(SDL_CreateWindow)        \
    F(SDL_DestroyWindow) F(SDL_SetWindowTitle) F(SDL_SetWindowMinimumSize) F(SDL_GetWindowSize)        \
    F(SDL_SetWindowSize) F(SDL_SetWindowPosition) F(SDL_GetWindowBordersSize)                          \
    F(SDL_GetWindowDisplayIndex) F(SDL_GetDisplayDPI) F(SDL_GetDisplayBounds)                          \
    F(SDL_GetDisplayUsableBounds) F(SDL_GetCurrentDisplayMode) F(SDL_GetWindowSurface)                 \
    F(SDL_UpdateWindowSurface) F(SDL_CreateRGBSurfaceWithFormatFrom) F(SDL_FreeSurface)                \
    F(SDL_BlitSurface) F(SDL_ConvertSurfaceFormat) F(SDL_RWFromConstMem) F(SDL_PollEvent)              \
    F(SDL_WaitEvent) F(SDL_WaitEventTimeout) F(SDL_PumpEvents) F(SDL_GetModState) F(SDL_ShowMessageBox)

// SDL2's functions, called as sdl->SDL_PollEvent(&event).
struct SdlLibrary {
#define OSTREVAN_SDL_FIELD(name) decltype(&::name) name = nullptr;
    OSTREVAN_SDL_FUNCTIONS(OSTREVAN_SDL_FIELD)
#undef OSTREVAN_SDL_FIELD
};

// SDL2, opened on the first call (any thread) and kept for the life of the process. nullptr, with
// the reason in `error`, when the library or one of its functions cannot be found; every later
// call gives the same answer.
const SdlLibrary* sdlLibrary(std::string& error);

// SDL2_image's decoder, opened with SDL2 on the first call as sdlLibrary opens SDL2; nullptr with
// the reason in `error` when either cannot be loaded.
decltype(&::IMG_LoadTyped_RW) sdlImageLoader(std::string& error);

}  // namespace ostrevan
