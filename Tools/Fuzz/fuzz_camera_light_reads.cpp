// libFuzzer target: stored cameras, lights, flares and flare layers as their own classes read
// them. Arbitrary bytes are read into a fresh object of one class, checked and awoken as loading
// does (a component whose game object the damaged file does not give), then stored again and read
// back. Values the input gives (field of view, clip planes, viewport, ranges, angles, shadow
// settings, flare elements and their image indices) must be refused or made ones the renderer can
// live with, never read or allocate past the input.
//
// Input: one byte choosing the class (value modulo the class count), then FuzzTypedReads' option
// byte and the record.

#include <cstdint>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flares/Flare.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

namespace
{
void UseFlare(Object& object)
{
    Flare& flare = static_cast<Flare&>(object);
    for (const FlareElement& element : flare.GetElements())
        (void)element;
    (void)flare.GetTextureLayout();
}

void UseLight(Object& object)
{
    Light& light = static_cast<Light&>(object);
    (void)light.GetRange();
    (void)light.GetSpotAngle();
    (void)light.GetIntensity();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    const FuzzTypedKind kinds[] = {{TypeOf<Camera>(), nullptr},
                                   {TypeOf<Light>(), &UseLight},
                                   {TypeOf<Flare>(), &UseFlare},
                                   {TypeOf<FlareLayer>(), nullptr}};
    FuzzTypedReadOfKind(kinds, sizeof(kinds) / sizeof(kinds[0]), data, size);
    return 0;
}
