#pragma once
// GUITexture: a GUI element that draws a texture over the cameras with a GUILayer, placed by its
// transform in viewport units (position the centre, scale the size, both 0..1 of the camera's
// rectangle) plus a pixel inset, tinted by a colour and cut into nine slices by four pixel borders
// (corners keep their pixel size). Also the immediate screen-texture draw behind
// Graphics.DrawTexture. Both build their quads in the device's dynamic vertex buffer and draw them
// with the built-in shader "Hidden/Internal-GUITexture" unless a material is given.
//
//     GUITexture* logo = go->AddComponent<GUITexture>();
//     logo->SetTexture(texture);
//     logo->SetPixelInset(Rectf(-32, -32, 64, 64));        // a 64 x 64 square at the position
//     DrawScreenTexture(Rectf(10, 10, 64, 64), texture, 0, 0, 0, 0, ColorRGBA32(128, 128, 128, 128),
//                       nullptr, -1);                        // y grows downwards here
//
// The shader's colour is doubled, so the default grey (0.5, 0.5, 0.5, 0.5) shows the texture as
// it is. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/GUI/GUIElement.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Vector2.h"

class Material;
class Shader;
class ShaderPropertySheet;
class Texture;

// One vertex of a screen texture (24 bytes): position (z = 0), colour, uv.
struct ScreenTextureVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};

class GUITexture : public GUIElement
{
    QUELLIN_OBJECT_CLASS(GUITexture, GUIElement)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUITexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GUITexture() override;

    void ResetToDefaults() override;
    void AwakeAfterLoad(int32_t mode) override;

    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom);

    void Render(const Rectf& cameraRect, GlobalShaderState& state) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // The 16 vertices of the nine-slice grid for a screen rectangle (4 x 4, row by row from the
    // bottom edge); what Render draws. Returns false without a texture.
    bool BuildVertices(const Rectf& screenRect, ScreenTextureVertex out[16]);

    static void InitializeClass();
    static void CleanupClass();

private:
    void RebuildPropertySheet();

    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color;
    Rectf m_PixelInset;
    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;

    ShaderPropertySheet* m_Sheet = nullptr;
    int32_t m_CachedWidth = 0;
    int32_t m_CachedHeight = 0;
    int32_t m_CachedMipLimit = 0;
};

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

void RegisterClass_GUITexture();

// The shared material of screen textures (made on first use from "Hidden/Internal-GUITexture"
// through the shader name map; null, with an error logged, when the shader is missing).
Material* GetGUITextureMaterial();
// Forgets the material and its shader (the class clean-up, tests).
void ForgetGUITextureMaterial();

// The 54 indices of the nine-slice grid of 16 vertices.
extern const uint16_t kNineSliceIndices[54];

// The scale of "_MainTex" for a texture padded into a larger device texture (1, 1 otherwise).
Vector2f GetPaddedTextureScale(const Texture& texture, int32_t mipLimit);

// What DrawScreenTexture drew, for its callers' tests: the vertices and index count of the last
// call that reached the vertex buffer.
struct ScreenTextureGeometry
{
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    ScreenTextureVertex vertices[16];
};
// Builds the geometry of an immediate draw (see DrawScreenTexture); false without a texture.
bool BuildScreenTextureGeometry(const Rectf& screenRect, const Texture& texture, const Rectf& sourceRect, int32_t left,
                                int32_t right, int32_t top, int32_t bottom, ColorRGBA32 color, float borderScale,
                                ScreenTextureGeometry& out);

// Draws a texture into the screen rectangle (pixels, y down) with the current matrices: the source
// rectangle in texture coordinates, borders in pixels, a colour, a material (null: the GUI texture
// material; its "_MainTex" is replaced) and a pass (-1: every pass). Returns the number of passes
// drawn. A null texture logs "DrawGUITexture: texture is null"; a pass the material lacks logs
// "Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d"; neither draws.
int32_t DrawScreenTexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int32_t left,
                          int32_t right, int32_t top, int32_t bottom, ColorRGBA32 color, float borderScale,
                          Material* material, int32_t pass);
int32_t DrawScreenTexture(const Rectf& screenRect, Texture* texture, int32_t left, int32_t right, int32_t top,
                          int32_t bottom, ColorRGBA32 color, Material* material, int32_t pass);
