#pragma once
// LowerResBlitTexture: the texture that stands for the off-screen colour surface when the player
// renders at a lower resolution than the screen, so the surface can be bound and blitted like any
// texture. It has no pixels, uploads nothing and is not stored; it is not a class of its own (it
// reports the "Texture" type). The screen code makes one and keeps it:
//
//     LowerResBlitTexture* blit = CreateLowerResBlitTexture();        // once, on first use
//     blit->SetSurface(width, height, colorSurface, flippedY);        // each time the surfaces change
//     ...
//     Object::Destroy(blit);                                          // unmaps its identifier
//
// Main thread only.

#include <cstdint>

#include "Runtime/Textures/Texture.h"

struct RenderSurfaceBase;

class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LowerResBlitTexture() override;

    // Only the device's texture-identifier map entry is removed: the surface belongs to the screen code.
    void CleanupBeforeDestroy() override;
    // The surface's sampling is the screen code's business.
    void ApplySettings() override {}
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    // There are no pixels to read back.
    bool ExtractImage(ImageReference*, int32_t) const override { return false; }

    void SetSize(int32_t width, int32_t height)
    {
        m_Width = width;
        m_Height = height;
    }
    // Records the size, sets the texel size (1 / width, +-1 / height: negative when the back end
    // flips rows) and maps the texture identifier to the surface in the device's texture map.
    void SetSurface(int32_t width, int32_t height, RenderSurfaceBase* colorSurface, bool flippedY);

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// Allocated with the "BaseObject" label, given an instance identifier, reset and woken as a
// created object, hidden and not saved (hide flags 61).
LowerResBlitTexture* CreateLowerResBlitTexture();
