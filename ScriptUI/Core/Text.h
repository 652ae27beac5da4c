#pragma once
// QuellinEngine.UI.Text ("UI/Text"): a string drawn with a font. The font, size, style,
// alignment, wrapping and best-fit settings live in its TextFontSettings; the engine's
// TextGenerator lays the glyphs out, the text scales them into UI units, snaps the first glyph to
// the pixel grid (shifting the rest with it) and hands the quads to the vertex helper. While a
// text is enabled and has a font, FontRebuildTracker rebuilds it whenever that font's glyph atlas
// is rebuilt.
//
//     Ref<Text> label = gameObject->AddComponent<Text>();
//     label->UseBuiltinFont();
//     label->set_fontSize(24);
//     label->set_alignment(TextAnchor::MiddleCenter);
//     label->set_text("Fleet ready"_s);
#include <cstdint>

#include "ScriptAPI/ISerializationCallbackReceiver.h"
#include "ScriptAPI/TextGenerator.h"
#include "ScriptUI/Core/ClippableGraphic.h"
#include "ScriptUI/Core/OrderedHashList.h"
#include "ScriptUI/Layout/LayoutInterfaces.h"

namespace QuellinEngine::UI
{
// The font settings of a Text. The accessors store as given; loaded data is clamped after load.
class TextFontSettings : public System::Object, public ISerializationCallbackReceiver
{
    SCRIPT_CLASS(TextFontSettings, System::Object);

public:
    static constexpr int32_t kMaxFontSize = 300;

    static Ref<TextFontSettings> CreateDefault();
    void ctor();

    Ref<Font> get_font() { return m_Font; }
    void set_font(Ref<Font> value) { m_Font = value; }
    int32_t get_fontSize() { return m_FontSize; }
    void set_fontSize(int32_t value) { m_FontSize = value; }
    FontStyle get_fontStyle() { return m_FontStyle; }
    void set_fontStyle(FontStyle value) { m_FontStyle = value; }
    bool get_autoSize() { return m_BestFit; }
    void set_autoSize(bool value) { m_BestFit = value; }
    int32_t get_autoSizeMin() { return m_MinSize; }
    void set_autoSizeMin(int32_t value) { m_MinSize = value; }
    int32_t get_autoSizeMax() { return m_MaxSize; }
    void set_autoSizeMax(int32_t value) { m_MaxSize = value; }
    TextAnchor get_alignment() { return m_Alignment; }
    void set_alignment(TextAnchor value) { m_Alignment = value; }
    bool get_anchorToGlyphBounds() { return m_AlignByGeometry; }
    void set_anchorToGlyphBounds(bool value) { m_AlignByGeometry = value; }
    bool get_richText() { return m_RichText; }
    void set_richText(bool value) { m_RichText = value; }
    HorizontalWrapMode get_horizontalOverflowMode() { return m_HorizontalOverflow; }
    void set_horizontalOverflowMode(HorizontalWrapMode value) { m_HorizontalOverflow = value; }
    VerticalWrapMode get_verticalOverflowMode() { return m_VerticalOverflow; }
    void set_verticalOverflowMode(VerticalWrapMode value) { m_VerticalOverflow = value; }
    float get_lineSpacing() { return m_LineSpacing; }
    void set_lineSpacing(float value) { m_LineSpacing = value; }

    void OnBeforeSerialize() override {}
    // fontSize into [0, 300], then autoSizeMin into [0, fontSize], then autoSizeMax into
    // [fontSize, 300].
    void OnAfterDeserialize() override;

private:
    friend struct scriptrt::Reflect<TextFontSettings>;
    Ref<Font> m_Font;
    int32_t m_FontSize;
    FontStyle m_FontStyle;
    bool m_BestFit;
    int32_t m_MinSize;
    int32_t m_MaxSize;
    TextAnchor m_Alignment;
    bool m_AlignByGeometry;
    bool m_RichText;
    HorizontalWrapMode m_HorizontalOverflow;
    VerticalWrapMode m_VerticalOverflow;
    float m_LineSpacing;
};

class Text : public ClippableGraphic, public ILayoutSource
{
    SCRIPT_CLASS(Text, ClippableGraphic);

public:
    // The built-in font of the engine's default resources.
    static constexpr const char* kBuiltinFontName = "Arial.ttf";

    void ctor();

    virtual Ref<System::String> get_text() { return m_Text; }
    // Null or empty clears a non-empty text (geometry dirty only); another string stores and marks
    // geometry and layout.
    virtual void set_text(Ref<System::String> value);

    Ref<TextFontSettings> get_fontSettings() { return m_FontData; }
    Ref<Font> get_font() { return m_FontData->get_font(); }
    void set_font(Ref<Font> value);
    bool get_richText() { return m_FontData->get_richText(); }
    void set_richText(bool value);
    bool get_autoSize() { return m_FontData->get_autoSize(); }
    void set_autoSize(bool value);
    int32_t get_autoSizeMin() { return m_FontData->get_autoSizeMin(); }
    void set_autoSizeMin(int32_t value);
    int32_t get_autoSizeMax() { return m_FontData->get_autoSizeMax(); }
    void set_autoSizeMax(int32_t value);
    TextAnchor get_alignment() { return m_FontData->get_alignment(); }
    void set_alignment(TextAnchor value);
    bool get_anchorToGlyphBounds() { return m_FontData->get_anchorToGlyphBounds(); }
    void set_anchorToGlyphBounds(bool value);
    int32_t get_fontSize() { return m_FontData->get_fontSize(); }
    void set_fontSize(int32_t value);
    HorizontalWrapMode get_horizontalOverflowMode() { return m_FontData->get_horizontalOverflowMode(); }
    void set_horizontalOverflowMode(HorizontalWrapMode value);
    VerticalWrapMode get_verticalOverflowMode() { return m_FontData->get_verticalOverflowMode(); }
    void set_verticalOverflowMode(VerticalWrapMode value);
    float get_lineSpacing() { return m_FontData->get_lineSpacing(); }
    void set_lineSpacing(float value);
    FontStyle get_fontStyle() { return m_FontData->get_fontStyle(); }
    void set_fontStyle(FontStyle value);

    // Created on first use; the display generator with the text's length as its capacity.
    Ref<TextGenerator> get_displayGenerator();
    Ref<TextGenerator> get_measureGenerator();
    bool get_ignoreAtlasRebuild() { return m_DisableFontTextureRebuiltCallback; }

    // Font pixels per UI unit: a bitmap font's own size over the shown size, else the canvas scale.
    float get_pixelsPerUnit();
    TextGenerationSettings BuildLayoutSettings(Vector2 extents);
    // The anchor's corner or edge middle as a pivot; (0, 0) for values outside 0..8.
    static Vector2 AnchorPivot(TextAnchor anchor);
    void OnFontAtlasRebuilt();
    void UseBuiltinFont();

    void OnEnable() override;
    void OnDisable() override;
    Ref<Texture> get_textureForRendering() override;
    void UploadGeometry() override;
    void OnPopulateMesh(Ref<VertexHelper> vh) override;
    using ClippableGraphic::OnPopulateMesh;

    void MeasureHorizontal() override {}
    void MeasureVertical() override {}
    float get_minWidth() override { return 0; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1; }
    float get_minHeight() override { return 0; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1; }
    int32_t get_priority() override { return 0; }

private:
    friend struct scriptrt::Reflect<Text>;
    void MarkGeometryAndLayout();

    Ref<TextFontSettings> m_FontData;
    Ref<System::String> m_Text;
    Ref<TextGenerator> m_TextCache;
    Ref<TextGenerator> m_TextCacheForLayout;
    bool m_DisableFontTextureRebuiltCallback;
    Ref<scriptrt::Array<UIVertex>> m_TempVerts;
};

// For every font in use, the enabled texts that use it in the order they came; rebuilds them
// when the engine rebuilds the font's atlas. Subscribed to the atlas event while it tracks a font.
class FontRebuildTracker : public System::Object
{
    SCRIPT_CLASS(FontRebuildTracker, System::Object);

public:
    using TextSet = OrderedHashList<Ref<Text>>;
    using FontMap = System::Collections::Generic::Dictionary<Ref<Font>, Ref<TextSet>>;
    struct Statics
    {
        Ref<FontMap> s_Tracked;
        Ref<Font::TextureRebuilt> s_Handler;
        bool s_Subscribed = false;
    };
    static Statics& S();

    static void Track(Ref<Text> t);
    static void Untrack(Ref<Text> t);
    static void RebuildTextsOfFont(Ref<Font> f);
    static int32_t get_trackedFontCount();
    static bool get_subscribed() { return S().s_Subscribed; }
};
} // namespace QuellinEngine::UI
