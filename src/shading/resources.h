#pragma once
// Everything the shading models read: the lights and the four maps.
#include "shading/light.h"
#include "shading/maps.h"

namespace ostrevan {

struct ShadingResources {
    Light lights[kLightCount];
    ShadeMap shadeMap;
    EnvironmentMap environmentMap;
    TextureMap textureMap;
    BumpMap bumpMap;
};

}  // namespace ostrevan
