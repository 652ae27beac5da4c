#pragma once
// TextRenderingPrivate::GUIText (class 132): the legacy screen-space text, a GUI element whose
// transform position places it on the screen in viewport units (0..1) and which every camera with
// a GUILayer draws. Pixel-correct texts sit on whole pixels at the position plus a pixel offset;
// the others scale with the transform in viewport space (one font pixel is 0.05 x the font's pixel
// scale x the transform's scale). The geometry comes from the text-mesh generator cache each draw.
//
//     GUIText* score = static_cast<GUIText*>(AddComponentChecked(*go, 132, nullptr, &error));
//     go->GetComponent<Transform>().SetLocalPosition(Vector3f(0.5f, 0.95f, 0));
//     score->SetText("Score 120");
//     score->SetAnchor(1);                    // upper centre on the position
//
// Its screen rectangle answers GUI-layer hit tests, so mouse events reach the text. Main thread
// only.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/GUI/GUIElement.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/EngineString.h"

class Material;

namespace TextRendering
{
class Font;
struct TextPlacement;
}

namespace TextRenderingPrivate
{
class GUIText : public GUIElement
{
    QUELLIN_OBJECT_CLASS(GUIText, GUIElement)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUIText(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GUIText() override;

    void ResetToDefaults() override;

    const EngineString& GetText() const { return m_Text; }
    void SetText(const EngineString& text) { m_Text = text; }
    // m_Font when it resolves, else the built-in font.
    TextRendering::Font* GetFont() const;
    int32_t GetFontInstanceID() const { return m_Font.GetInstanceID(); }
    void SetFont(int32_t fontInstanceID) { m_Font = PPtr<TextRendering::Font>(fontInstanceID); }
    Material* GetMaterial() const;
    void SetMaterial(int32_t materialInstanceID) { m_Material = PPtr<Material>(materialInstanceID); }
    int32_t GetAlignment() const { return m_Alignment; }
    void SetAlignment(int16_t alignment) { m_Alignment = alignment; }
    int32_t GetAnchor() const { return m_Anchor; }
    void SetAnchor(int16_t anchor) { m_Anchor = anchor; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    float& LineSpacing() { return m_LineSpacing; }
    float& TabSize() { return m_TabSize; }
    int32_t& FontSize() { return m_FontSize; }
    int32_t& FontStyle() { return m_FontStyle; }
    bool& RichText() { return m_RichText; }

    // The font and material drawing uses: m_Font and m_Material, the font's material for a
    // missing material, the built-in font and its material for whatever is still missing. False,
    // with "Couldn't load default font!" or "Couldn't load default font material!" logged, when
    // the built-in font is needed and cannot give them.
    bool GetFontAndMaterial(TextRendering::Font*& font, Material*& material);

    void Render(const Rectf& cameraRect, GlobalShaderState& state) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // The device matrices a draw uses (the view carries the placement; the world is identity):
    // what Render loads, for tests and the benchmark's plain loop. False when nothing is drawn.
    bool GetDrawMatrices(const Rectf& cameraRect, Matrix4x4f& view, Matrix4x4f& projection,
                         TextRendering::TextPlacement& placed, Material*& material);

private:
    bool Place(TextRendering::TextPlacement& placed, TextRendering::Font*& font, Material*& material);
    // (p.x, p.y) of the transform's world position, and the scaled mode's scale.
    Vector3f WorldPosition() const;
    Vector2f ViewportScale(const TextRendering::Font& font) const;

    EngineString m_Text;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_PixelCorrect = true;
    bool m_RichText = true;
    Vector2f m_PixelOffset{0.0f, 0.0f};
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    PPtr<TextRendering::Font> m_Font;
    PPtr<Material> m_Material;
};

void RegisterClass_GUIText();
} // namespace TextRenderingPrivate

using TextRenderingPrivate::RegisterClass_GUIText;

template<class TransferFunction>
void TextRenderingPrivate::GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", 0x200000);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}
