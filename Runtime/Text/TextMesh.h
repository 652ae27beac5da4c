#pragma once
// TextRenderingPrivate::TextMesh (class 102): a string shown as geometry in the scene. It owns a
// mesh filled from the text-mesh generator cache and hands it to the MeshRenderer on its game
// object, which draws it with the font's material (slot 0 gets the font's material while it
// holds none that resolves). The anchor's corner of the text block sits on the local origin, one
// font pixel is the font's pixel scale times the character size, and y points up.
//
//     TextMesh* label = static_cast<TextMesh*>(AddComponentChecked(*go, 102, nullptr, &error));
//     label->SetText("Harbour");            // MeshRenderer was added first by the component rules
//     label->SetAnchor(4);                  // middle centre on the origin
//     label->SetCharacterSize(0.5f);
//
// Every change rebuilds at once; nothing happens per frame. A font texture rebuild re-lays every
// text mesh (RefreshTextMeshes). Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Strings/EngineString.h"

class Mesh;

namespace TextRendering
{
class Font;
}

namespace TextRenderingPrivate
{
class TextMesh : public Component
{
    QUELLIN_OBJECT_CLASS(TextMesh, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    TextMesh(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TextMesh() override;

    void ResetToDefaults() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CleanupBeforeDestroy() override;

    const EngineString& GetText() const { return m_Text; }
    void SetText(const EngineString& text);
    // m_Font when it resolves, else the built-in font.
    TextRendering::Font* GetFont() const;
    int32_t GetFontInstanceID() const { return m_Font.GetInstanceID(); }
    void SetFont(int32_t fontInstanceID);
    int32_t GetAlignment() const { return m_Alignment; }
    void SetAlignment(int16_t alignment);
    int32_t GetAnchor() const { return m_Anchor; }
    void SetAnchor(int16_t anchor);
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size);

    // Plain field access (stored values; no rebuild): callers rebuild when done.
    float& OffsetZ() { return m_OffsetZ; }
    float& LineSpacing() { return m_LineSpacing; }
    float& TabSize() { return m_TabSize; }
    int32_t& FontSize() { return m_FontSize; }
    int32_t& FontStyle() { return m_FontStyle; }
    ColorRGBA32& Color() { return m_Color; }
    bool& RichText() { return m_RichText; }

    // The owned mesh, made on first use (hidden, never saved).
    Mesh* GetMesh();
    Mesh* GetMeshIfMade() const;
    void RebuildMesh();
    // Hands the mesh to the MeshRenderer (when the object is active in the hierarchy) and gives
    // the renderer the font's material when its first slot holds none that resolves.
    void AttachToRenderer();
    // How many times the mesh was rebuilt (tests count the rebuilds a setter causes).
    uint32_t GetRebuildCount() const { return m_RebuildCount; }

    static void InitializeClass();

private:
    EngineString m_Text;
    PPtr<TextRendering::Font> m_Font;
    float m_OffsetZ = 0.0f;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    bool m_RichText = true;
    int32_t m_MeshID = 0; // checked through the object table: shut-down may free the mesh first
    uint32_t m_RebuildCount = 0;
};

// Rebuilds every live text mesh (the font's text-mesh refresher, installed with the class).
void RebuildAllTextMeshes();

void RegisterClass_TextMesh();
} // namespace TextRenderingPrivate

using TextRenderingPrivate::RegisterClass_TextMesh;

template<class TransferFunction>
void TextRenderingPrivate::TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
    // The colour's own transfer keeps its bytes in either order; a swapped record of a text mesh
    // holds the colour as one word, so that reader swaps it.
    if constexpr (TransferFunction::IsReading())
        if (transfer.ConvertEndianess())
            m_Color = ColorRGBA32::FromUInt32(__builtin_bswap32(m_Color.AsUInt32()));
}
