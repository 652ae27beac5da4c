#pragma once
// QuellinEngine.Graphics: blits for image effects. Blit copies a texture into a render texture (null:
// the screen), or draws a material's pass over the destination with the source as "_MainTex".
//
//     void OnRenderImage(Ref<RenderTexture> source, Ref<RenderTexture> destination)
//     {
//         Graphics::Blit(source, destination, invertMaterial);
//     }
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Rect.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class Material;
class RenderTexture;
class Texture;

// The record DrawTexture hands to the engine, in the engine's order.
struct InternalDrawTextureArguments
{
    Rect screenRect;
    Texture* texture;
    Rect sourceRect;
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    Color32 color;
    Material* mat;
    int32_t pass;
};

class Graphics : public System::Object
{
    SCRIPT_CLASS(Graphics, System::Object);

public:
    static void Blit(Ref<Texture> source, Ref<RenderTexture> dest);
    // Pass -1 draws every pass. A null material raises ArgumentException "material is null".
    static void Blit(Ref<Texture> source, Ref<RenderTexture> dest, Ref<Material> mat, int32_t pass = -1);
    static void Blit(Ref<Texture> source, Ref<Material> mat, int32_t pass = -1);
    static int32_t get_maxDrawMeshInstanceCount();

    // Draws a texture into a screen rectangle in pixels (y down, as the immediate GUI lays out) with
    // the current matrices, in OnPostRender or a GUI pass: the borders keep their pixel size (nine
    // slices), the colour tints (grey 0.5 shows the texture as it is), a material replaces the GUI
    // texture material (its "_MainTex" becomes the texture); pass -1 draws every pass.
    static void DrawTexture(Rect screenRect, Ref<Texture> texture, Ref<Material> mat = nullptr, int32_t pass = -1);
    static void DrawTexture(Rect screenRect, Ref<Texture> texture, int32_t leftBorder, int32_t rightBorder,
                            int32_t topBorder, int32_t bottomBorder, Ref<Material> mat = nullptr, int32_t pass = -1);
    static void DrawTexture(Rect screenRect, Ref<Texture> texture, Rect sourceRect, int32_t leftBorder,
                            int32_t rightBorder, int32_t topBorder, int32_t bottomBorder, QuellinEngine::Color color,
                            Ref<Material> mat = nullptr, int32_t pass = -1);
};

// QuellinEngine.Gizmos: editing aids; every call does nothing in the player.
class Gizmos : public System::Object
{
    SCRIPT_CLASS(Gizmos, System::Object);
};
} // namespace QuellinEngine
