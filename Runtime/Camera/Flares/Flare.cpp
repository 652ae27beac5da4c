#include "Runtime/Camera/Flares/Flare.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flares/FlareManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Textures/Texture.h"

IMPLEMENT_OBJECT_CLASS(Flare, 121, "")
IMPLEMENT_OBJECT_SERIALIZE(Flare)
IMPLEMENT_OBJECT_CLASS(FlareLayer, 124, "")
IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)

Flare::Flare(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Elements(label), m_TextureLayout(0), m_UseFog(true)
{
}

Flare::~Flare()
{
}

void Flare::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Elements.clear();
    m_Elements.push_back(FlareElement());
    m_UseFog = true;
    m_TextureLayout = 0;
}

void Flare::CheckConsistency()
{
    Super::CheckConsistency();
    // Stored numbers feed sprite sizes and colours: NaN takes the field's default.
    for (FlareElement& e : m_Elements)
    {
        if (std::isnan(e.m_Position))
            e.m_Position = 0.0f;
        if (std::isnan(e.m_Size))
            e.m_Size = 0.5f;
        float* channels[4] = {&e.m_Color.r, &e.m_Color.g, &e.m_Color.b, &e.m_Color.a};
        for (float* c : channels)
            if (std::isnan(*c))
                *c = 1.0f;
    }
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0);
}

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture");
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

void GetFlareImageRect(int32_t layout, uint32_t index, float hu, float hv, float& ul, float& ur, float& vb, float& vt)
{
    if (layout == Flare::kLayoutLargeAndFourSmall)
    {
        if (index == 0)
        {
            ul = hu, ur = 1.0f - hu, vb = 0.5f + hv, vt = 1.0f - hv;
            return;
        }
        const uint32_t k = index - 1, col = k & 1, row = k >> 1;
        ul = col / 2.0f + hu, ur = (col + 1) / 2.0f - hu;
        vb = 0.5f - (row + 1) / 4.0f + hv, vt = 0.5f - row / 4.0f - hv;
        return;
    }
    if (layout == Flare::kLayoutLargeTwoMediumEightSmall)
    {
        if (index == 0)
        {
            ul = 0.0f, ur = 1.0f - hu, vb = 0.5f + hv, vt = 1.0f;
            return;
        }
        if (index == 1 || index == 2)
        {
            ul = 0.0f, ur = 0.5f - hu;
            vb = index == 1 ? 0.25f + hv : hv;
            vt = index == 1 ? 0.5f : 0.25f;
            return;
        }
        const uint32_t k = index - 3, col = k & 1, row = k >> 1;
        ul = 0.5f + col / 4.0f + hu, ur = 0.5f + (col + 1) / 4.0f - hu;
        vb = 0.5f - (row + 1) / 8.0f + hv, vt = 0.5f - row / 8.0f - hv;
        return;
    }
    // Grids; a layout outside the known range still divides the sheet (at least one image).
    const uint32_t n = uint32_t(std::clamp(layout - 1, 1, 64));
    const uint32_t col = index % n, row = index / n;
    ul = float(col) / n + hu, ur = float(col + 1) / n - hu;
    vb = 1.0f - float(row + 1) / n + hv, vt = 1.0f - float(row) / n - hv;
}

FlareLayer::FlareLayer(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

FlareLayer::~FlareLayer()
{
}

template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void FlareLayer::AddToManager()
{
    GameObject* go = GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return;
    m_ListedCamera = camera->GetInstanceID();
    GetFlareManager().AddCamera(m_ListedCamera);
}

void FlareLayer::RemoveFromManager()
{
    // The camera listed when enabled, even if the game object lost it since.
    if (m_ListedCamera != 0)
        GetFlareManager().RemoveCamera(m_ListedCamera);
    m_ListedCamera = 0;
}
