#include "platform/sdl_library.h"

#include <dlfcn.h>

namespace ostrevan {
namespace {

// The libraries' binary interfaces: every SDL 2 and SDL2_image 2 release keeps these names.
constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";
constexpr const char* kSdlImageSoname = "libSDL2_image-2.0.so.0";

#define OSTREVAN_SDL_SYMBOL_TEXT(name) #name
#define OSTREVAN_SDL_SYMBOL(name) OSTREVAN_SDL_SYMBOL_TEXT(name)

// The library opened (never closed: its functions may be called until the process ends), or
// nullptr with the loader's reason.
void* openLibrary(const char* soname, std::string& error) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = std::string("could not load ") + soname + " (" + (reason ? reason : "unknown reason") + ")";
    }
    return handle;
}

// Points `function` at `symbol` in `handle`; false with a reason when it is missing.
template <class Function>
bool resolve(void* handle, const char* soname, const char* symbol, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(dlsym(handle, symbol));
    if (function == nullptr) error = std::string(soname) + " lacks " + symbol;
    return function != nullptr;
}

struct LoadedSdl {
    SdlLibrary library;
    std::string error;  // empty once every function is resolved
};

LoadedSdl loadSdl() {
    LoadedSdl loaded;
    void* handle = openLibrary(kSdlSoname, loaded.error);
    if (handle == nullptr) return loaded;
    // The macro argument is expanded first, so a defined-away name resolves the function it names.
#define OSTREVAN_SDL_RESOLVE(name) \
    if (!resolve(handle, kSdlSoname, OSTREVAN_SDL_SYMBOL(name), loaded.library.name, loaded.error)) return loaded;
    OSTREVAN_SDL_FUNCTIONS(OSTREVAN_SDL_RESOLVE)
#undef OSTREVAN_SDL_RESOLVE
    return loaded;
}

struct LoadedSdlImage {
    decltype(&::IMG_LoadTyped_RW) load = nullptr;
    std::string error;
};

LoadedSdlImage loadSdlImage() {
    LoadedSdlImage loaded;
    if (sdlLibrary(loaded.error) == nullptr) return loaded;
    void* handle = openLibrary(kSdlImageSoname, loaded.error);
    if (handle != nullptr) resolve(handle, kSdlImageSoname, "IMG_LoadTyped_RW", loaded.load, loaded.error);
    return loaded;
}

}  // namespace

const SdlLibrary* sdlLibrary(std::string& error) {
    static const LoadedSdl loaded = loadSdl();
    if (!loaded.error.empty()) error = loaded.error;
    return loaded.error.empty() ? &loaded.library : nullptr;
}

decltype(&::IMG_LoadTyped_RW) sdlImageLoader(std::string& error) {
    static const LoadedSdlImage loaded = loadSdlImage();
    if (!loaded.error.empty()) error = loaded.error;
    return loaded.load;
}

}  // namespace ostrevan
