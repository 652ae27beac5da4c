#pragma once
// Flare (class 121): the sprites of a lens flare, laid along the line from a light's screen
// position through the screen centre, and FlareLayer (class 124): the camera component that lets
// its camera draw lens flares. A light naming a Flare keeps a record in the FlareManager; while a
// camera's FlareLayer is enabled the camera is listed there too (FlareManager.h draws them).
//
//     Flare* flare = ...;                        // "@asset:flares/<name>" in scenes
//     flare->GetElements()[0].m_Size = 2.0f;     // half-extent = size x 0.01 x view depth
//     camera->GetGameObject().AddComponent<FlareLayer>();
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBAf.h"

class Texture;

// One sprite of a flare (32 bytes, also its stored form).
struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f; // 0 at the light, 1 at the screen centre, 2 mirrored
    float m_Size = 0.5f;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
        transfer.Align();
    }
};
static_assert(sizeof(FlareElement) == 32, "flare elements are 32 bytes");

class Flare : public NamedObject
{
    QUELLIN_OBJECT_CLASS(Flare, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    // How the sprite sheet is divided (see GetFlareImageRect).
    enum TextureLayout
    {
        kLayoutLargeAndFourSmall = 0,
        kLayoutLargeTwoMediumEightSmall = 1,
        kLayoutOneImage = 2,
        kLayout2x2 = 3,
        kLayout3x3 = 4,
        kLayout4x4 = 5,
    };

    Flare(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Flare() override;

    // One element {image 0, at the light, size 0.5, white with alpha 0, light colour, zoom, fade},
    // fog on, layout 0; the texture stays.
    void ResetToDefaults() override;
    void CheckConsistency() override;

    dynamic_array<FlareElement>& GetElements() { return m_Elements; }
    const dynamic_array<FlareElement>& GetElements() const { return m_Elements; }
    int32_t GetTexture() const { return m_FlareTexture.GetInstanceID(); }
    void SetTexture(Texture* texture);
    int32_t GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int32_t layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }

private:
    dynamic_array<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout;
    bool m_UseFog;
};

// The image rectangle of `index` in a sheet of `layout`: u [ul, ur], v [vb, vt] (v = 1 at the
// top). hu, hv: half a texel of the sheet, kept free at the edges the layout names.
void GetFlareImageRect(int32_t layout, uint32_t index, float hu, float hv, float& ul, float& ur, float& vb, float& vt);

class FlareLayer : public Behaviour
{
    QUELLIN_OBJECT_CLASS(FlareLayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    FlareLayer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~FlareLayer() override;

    // Lists (unlists) the Camera of its game object with the FlareManager.
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    int32_t m_ListedCamera = 0;
};

void RegisterClass_Flare();
void RegisterClass_FlareLayer();
