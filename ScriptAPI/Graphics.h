#pragma once
// QuellinEngine.Graphics: blits for image effects. Blit copies a texture into a render texture (null:
// the screen), or draws a material's pass over the destination with the source as "_MainTex".
//
//     void OnRenderImage(Ref<RenderTexture> source, Ref<RenderTexture> destination)
//     {
//         Graphics::Blit(source, destination, invertMaterial);
//     }
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class Material;
class RenderTexture;
class Texture;

class Graphics : public System::Object
{
    SCRIPT_CLASS(Graphics, System::Object);

public:
    static void Blit(Ref<Texture> source, Ref<RenderTexture> dest);
    // Pass -1 draws every pass. A null material raises ArgumentException "material is null".
    static void Blit(Ref<Texture> source, Ref<RenderTexture> dest, Ref<Material> mat, int32_t pass = -1);
    static void Blit(Ref<Texture> source, Ref<Material> mat, int32_t pass = -1);
    static int32_t get_maxDrawMeshInstanceCount();
};

// QuellinEngine.Gizmos: editing aids; every call does nothing in the player.
class Gizmos : public System::Object
{
    SCRIPT_CLASS(Gizmos, System::Object);
};
} // namespace QuellinEngine
