#include "ScriptUI/Core/Text.h"

#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/InspectorTextBoxAttribute.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/Texture.h"
#include "ScriptUI/Core/CanvasRebuildRegistry.h"
#include "ScriptUI/Core/PropertySetters.h"
#include "ScriptUI/Core/VertexHelper.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
using System::String;

namespace
{
template<class T>
bool Alive(const Ref<T>& object)
{
    return object.object() != nullptr && QuellinEngine::Object::ScriptIsAlive(object.get());
}

bool IsNullOrEmpty(const Ref<String>& s)
{
    return s.object() == nullptr || s->get_Length() == 0;
}
} // namespace

// ---- TextFontSettings ----

Ref<TextFontSettings> TextFontSettings::CreateDefault()
{
    return scriptrt::Make<TextFontSettings>();
}

void TextFontSettings::ctor()
{
    m_FontSize = 14;
    m_FontStyle = FontStyle::Normal;
    m_BestFit = false;
    m_MinSize = 10;
    m_MaxSize = 40;
    m_Alignment = TextAnchor::UpperLeft;
    m_AlignByGeometry = false;
    m_RichText = true;
    m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    m_VerticalOverflow = VerticalWrapMode::Truncate;
    m_LineSpacing = 1.0f;
}

void TextFontSettings::OnAfterDeserialize()
{
    m_FontSize = Mathf::Clamp(m_FontSize, 0, kMaxFontSize);
    m_MinSize = Mathf::Clamp(m_MinSize, 0, m_FontSize);
    m_MaxSize = Mathf::Clamp(m_MaxSize, m_FontSize, kMaxFontSize);
}

// ---- Text ----

void Text::ctor()
{
    m_FontData = TextFontSettings::CreateDefault();
    m_Text = String::Empty();
    m_DisableFontTextureRebuiltCallback = false;
    m_TempVerts = scriptrt::Array<UIVertex>::New(4);
    ClippableGraphic::ctor();
    set_legacyMeshPath(false);
}

void Text::MarkGeometryAndLayout()
{
    MarkGeometryDirty();
    MarkLayoutDirty();
}

void Text::set_text(Ref<String> value)
{
    if (IsNullOrEmpty(value))
    {
        if (IsNullOrEmpty(m_Text))
            return;
        m_Text = String::Empty();
        MarkGeometryDirty();
        return;
    }
    if (m_Text.object() != nullptr && String::Equals(m_Text, value))
        return;
    m_Text = value;
    MarkGeometryAndLayout();
}

void Text::set_font(Ref<Font> value)
{
    if (QuellinEngine::Object::op_Equality(m_FontData->get_font(), value))
        return;
    FontRebuildTracker::Untrack(this);
    m_FontData->set_font(value);
    FontRebuildTracker::Track(this);
    MarkAllDirty();
}

#define UI_TEXT_SETTER(Type, name)                             \
    void Text::set_##name(Type value)                          \
    {                                                          \
        if (PropertySetters::ValueEquals(get_##name(), value)) \
            return;                                            \
        m_FontData->set_##name(value);                         \
        MarkGeometryAndLayout();                               \
    }
UI_TEXT_SETTER(bool, richText)
UI_TEXT_SETTER(bool, autoSize)
UI_TEXT_SETTER(int32_t, autoSizeMin)
UI_TEXT_SETTER(int32_t, autoSizeMax)
UI_TEXT_SETTER(TextAnchor, alignment)
UI_TEXT_SETTER(int32_t, fontSize)
UI_TEXT_SETTER(HorizontalWrapMode, horizontalOverflowMode)
UI_TEXT_SETTER(VerticalWrapMode, verticalOverflowMode)
UI_TEXT_SETTER(FontStyle, fontStyle)
#undef UI_TEXT_SETTER

void Text::set_lineSpacing(float value)
{
    if (get_lineSpacing() == value)
        return;
    m_FontData->set_lineSpacing(value);
    MarkGeometryAndLayout();
}

void Text::set_anchorToGlyphBounds(bool value)
{
    if (get_anchorToGlyphBounds() == value)
        return;
    m_FontData->set_anchorToGlyphBounds(value);
    MarkGeometryDirty();
}

Ref<TextGenerator> Text::get_displayGenerator()
{
    if (m_TextCache.object() == nullptr)
        m_TextCache = IsNullOrEmpty(m_Text) ? TextGenerator::New() : TextGenerator::New(m_Text->get_Length());
    return m_TextCache;
}

Ref<TextGenerator> Text::get_measureGenerator()
{
    if (m_TextCacheForLayout.object() == nullptr)
        m_TextCacheForLayout = TextGenerator::New();
    return m_TextCacheForLayout;
}

float Text::get_pixelsPerUnit()
{
    Ref<Canvas> canvas = get_owningCanvas();
    if (!Alive(canvas))
        return 1;
    Ref<Font> font = get_font();
    if (Alive(font) && !font->get_dynamic())
    {
        const int32_t shown = m_FontData->get_fontSize();
        const int32_t own = font->get_fontSize();
        if (shown <= 0 || own <= 0)
            return 1;
        return float(own) / float(shown);
    }
    return canvas->get_scaleFactor();
}

TextGenerationSettings Text::BuildLayoutSettings(Vector2 extents)
{
    TextGenerationSettings settings{};
    settings.generationExtents = extents;
    Ref<Font> font = get_font();
    if (Alive(font) && font->get_dynamic())
    {
        settings.fontSize = m_FontData->get_fontSize();
        settings.resizeTextMinSize = m_FontData->get_autoSizeMin();
        settings.resizeTextMaxSize = m_FontData->get_autoSizeMax();
    }
    settings.textAnchor = m_FontData->get_alignment();
    settings.alignByGeometry = m_FontData->get_anchorToGlyphBounds();
    settings.scaleFactor = get_pixelsPerUnit();
    settings.color = get_color();
    settings.font = font;
    settings.pivot = get_rectTransform()->get_pivot();
    settings.richText = m_FontData->get_richText();
    settings.lineSpacing = m_FontData->get_lineSpacing();
    settings.fontStyle = m_FontData->get_fontStyle();
    settings.resizeTextForBestFit = m_FontData->get_autoSize();
    settings.updateBounds = false;
    settings.horizontalOverflow = m_FontData->get_horizontalOverflowMode();
    settings.verticalOverflow = m_FontData->get_verticalOverflowMode();
    return settings;
}

Vector2 Text::AnchorPivot(TextAnchor anchor)
{
    switch (anchor)
    {
        case TextAnchor::UpperLeft: return Vector2(0, 1);
        case TextAnchor::UpperCenter: return Vector2(0.5f, 1);
        case TextAnchor::UpperRight: return Vector2(1, 1);
        case TextAnchor::MiddleLeft: return Vector2(0, 0.5f);
        case TextAnchor::MiddleCenter: return Vector2(0.5f, 0.5f);
        case TextAnchor::MiddleRight: return Vector2(1, 0.5f);
        case TextAnchor::LowerLeft: return Vector2(0, 0);
        case TextAnchor::LowerCenter: return Vector2(0.5f, 0);
        case TextAnchor::LowerRight: return Vector2(1, 0);
        default: return Vector2(0, 0);
    }
}

void Text::OnFontAtlasRebuilt()
{
    if (WasDestroyed() || m_DisableFontTextureRebuiltCallback)
        return;
    get_displayGenerator()->Invalidate();
    if (!IsActive())
        return;
    if (CanvasRebuildRegistry::IsGraphicRebuildRunning() || CanvasRebuildRegistry::IsLayoutRebuildRunning())
        UploadGeometry();
    else
        MarkAllDirty();
}

void Text::UseBuiltinFont()
{
    set_font(Resources::GetBuiltinResource<Font>(String::FromUTF8(kBuiltinFontName)));
}

void Text::OnEnable()
{
    ClippableGraphic::OnEnable();
    get_displayGenerator()->Invalidate();
    FontRebuildTracker::Track(this);
}

void Text::OnDisable()
{
    FontRebuildTracker::Untrack(this);
    ClippableGraphic::OnDisable();
}

Ref<Texture> Text::get_textureForRendering()
{
    Ref<Font> font = get_font();
    if (Alive(font))
    {
        Ref<Material> fontMaterial = font->get_material();
        if (Alive(fontMaterial))
        {
            Ref<Texture> main = fontMaterial->get_mainTexture();
            if (Alive(main))
                return main;
        }
    }
    if (Alive(m_Material))
    {
        Ref<Texture> main = m_Material->get_mainTexture();
        if (Alive(main))
            return main;
    }
    return ClippableGraphic::get_textureForRendering();
}

void Text::UploadGeometry()
{
    if (Alive(get_font()))
        ClippableGraphic::UploadGeometry();
}

void Text::OnPopulateMesh(Ref<VertexHelper> vh)
{
    if (!Alive(get_font()))
        return;
    m_DisableFontTextureRebuiltCallback = true;
    const Rect rect = get_rectTransform()->get_rect();
    const TextGenerationSettings settings = BuildLayoutSettings(Vector2(rect.m_Width, rect.m_Height));
    Ref<TextGenerator> generator = get_displayGenerator();
    try
    {
        generator->PopulateWithErrors(get_text(), settings, Ref<QuellinEngine::Object>(get_gameObject()));
    }
    catch (...)
    {
        m_DisableFontTextureRebuiltCallback = false;
        throw;
    }
    Ref<System::Collections::Generic::List<UIVertex>> verts = generator->get_verts();
    const float unitsPerPixel = 1 / settings.scaleFactor; // the pixels per unit the settings were built with
    const int32_t count = verts->get_Count();
    Vector2 offset(0, 0);
    if (count > 0)
    {
        const Vector3 first = (*verts)[0].position;
        const Vector2 point(first.x * unitsPerPixel, first.y * unitsPerPixel);
        const Vector2 snapped = SnapPointToPixels(point);
        offset = Vector2(snapped.x - point.x, snapped.y - point.y);
    }
    const bool shift = offset != Vector2(0, 0); // squared length at least 1e-10
    vh->Reset();
    scriptrt::Array<UIVertex>& quad = *m_TempVerts;
    for (int32_t i = 0; i < count - 4; ++i)
    {
        const int32_t slot = i & 3;
        quad[slot] = (*verts)[i];
        quad[slot].position.x *= unitsPerPixel;
        quad[slot].position.y *= unitsPerPixel;
        quad[slot].position.z *= unitsPerPixel;
        if (shift)
        {
            quad[slot].position.x += offset.x;
            quad[slot].position.y += offset.y;
        }
        if (slot == 3)
            vh->AppendQuad(m_TempVerts);
    }
    m_DisableFontTextureRebuiltCallback = false;
}

float Text::get_preferredWidth()
{
    const TextGenerationSettings settings = BuildLayoutSettings(Vector2(0, 0));
    return get_measureGenerator()->GetPreferredWidth(m_Text, settings) / get_pixelsPerUnit();
}

float Text::get_preferredHeight()
{
    const TextGenerationSettings settings = BuildLayoutSettings(Vector2(GetPixelSnappedRect().m_Width, 0));
    return get_measureGenerator()->GetPreferredHeight(m_Text, settings) / get_pixelsPerUnit();
}

// ---- FontRebuildTracker ----

FontRebuildTracker::Statics& FontRebuildTracker::S()
{
    static Statics statics;
    if (statics.s_Tracked.object() == nullptr)
    {
        statics.s_Tracked = FontMap::New();
        statics.s_Handler = scriptrt::Lambda([](Ref<Font> font) { FontRebuildTracker::RebuildTextsOfFont(font); });
    }
    return statics;
}

void FontRebuildTracker::Track(Ref<Text> t)
{
    Ref<Font> font = t->get_font();
    if (!Alive(font))
        return;
    Statics& s = S();
    Ref<TextSet> set;
    if (!s.s_Tracked->TryGetValue(font, set))
    {
        if (s.s_Tracked->get_Count() == 0 && !s.s_Subscribed)
        {
            Font::add_textureRebuilt(s.s_Handler);
            s.s_Subscribed = true;
        }
        set = TextSet::New();
        s.s_Tracked->Add(font, set);
    }
    set->AddIfAbsent(t);
}

void FontRebuildTracker::Untrack(Ref<Text> t)
{
    // A font destroyed since it was tracked is still looked up, so that its entry (and with the
    // last one the subscription) goes.
    Ref<Font> font = t->get_font();
    if (font.object() == nullptr)
        return;
    Statics& s = S();
    Ref<TextSet> set;
    if (!s.s_Tracked->TryGetValue(font, set))
        return;
    set->Remove(t);
    if (set->get_Count() > 0)
        return;
    s.s_Tracked->Remove(font);
    if (s.s_Tracked->get_Count() == 0 && s.s_Subscribed)
    {
        Font::remove_textureRebuilt(s.s_Handler);
        s.s_Subscribed = false;
    }
}

void FontRebuildTracker::RebuildTextsOfFont(Ref<Font> f)
{
    Ref<TextSet> set;
    if (f.object() == nullptr || !S().s_Tracked->TryGetValue(f, set))
        return;
    // The count is read afresh: a text leaving the set while others rebuild is not skipped past.
    for (int32_t i = 0; i < set->get_Count(); ++i)
    {
        Ref<Text> text = set->Get(i);
        if (text.object() != nullptr)
            text->OnFontAtlasRebuilt();
    }
}

int32_t FontRebuildTracker::get_trackedFontCount()
{
    return S().s_Tracked->get_Count();
}
} // namespace QuellinEngine::UI

#define UI_TEXT_FIELD(name, older)                                         \
    SCRIPT_PRIVATE_FIELD(name, SCRIPT_ATTR(QuellinEngine::SerializeField), \
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, older##_s))
#define UI_TEXT_PLAIN_FIELD(name) SCRIPT_PRIVATE_FIELD(name, SCRIPT_ATTR(QuellinEngine::SerializeField))
SCRIPT_REFLECT(QuellinEngine::UI::TextFontSettings, "QuellinEngine.UI", UI_TEXT_FIELD(m_Font, "font"),
               UI_TEXT_FIELD(m_FontSize, "fontSize"), UI_TEXT_FIELD(m_FontStyle, "fontStyle"),
               UI_TEXT_PLAIN_FIELD(m_BestFit), UI_TEXT_PLAIN_FIELD(m_MinSize), UI_TEXT_PLAIN_FIELD(m_MaxSize),
               UI_TEXT_FIELD(m_Alignment, "alignment"), UI_TEXT_PLAIN_FIELD(m_AlignByGeometry),
               UI_TEXT_FIELD(m_RichText, "richText"), UI_TEXT_PLAIN_FIELD(m_HorizontalOverflow),
               UI_TEXT_PLAIN_FIELD(m_VerticalOverflow), UI_TEXT_PLAIN_FIELD(m_LineSpacing),
               SCRIPT_IMPLEMENTS(QuellinEngine::ISerializationCallbackReceiver), SCRIPT_PROPERTY(font),
               SCRIPT_PROPERTY(fontSize), SCRIPT_PROPERTY(fontStyle), SCRIPT_PROPERTY(autoSize),
               SCRIPT_PROPERTY(autoSizeMin), SCRIPT_PROPERTY(autoSizeMax), SCRIPT_PROPERTY(alignment),
               SCRIPT_PROPERTY(anchorToGlyphBounds), SCRIPT_PROPERTY(richText), SCRIPT_PROPERTY(horizontalOverflowMode),
               SCRIPT_PROPERTY(verticalOverflowMode), SCRIPT_PROPERTY(lineSpacing), SCRIPT_METHOD(CreateDefault),
               SCRIPT_METHOD(OnBeforeSerialize), SCRIPT_METHOD(OnAfterDeserialize), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(QuellinEngine::UI::Text, "QuellinEngine.UI", UI_TEXT_PLAIN_FIELD(m_FontData),
               SCRIPT_PRIVATE_FIELD(m_Text, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(QuellinEngine::InspectorTextBoxAttribute, 3, 10)),
               SCRIPT_PRIVATE_FIELD(m_TextCache), SCRIPT_PRIVATE_FIELD(m_TextCacheForLayout),
               SCRIPT_PRIVATE_FIELD(m_DisableFontTextureRebuiltCallback), SCRIPT_PRIVATE_FIELD(m_TempVerts),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutSource), SCRIPT_PROPERTY(text), SCRIPT_PROPERTY(font),
               SCRIPT_PROPERTY(richText), SCRIPT_PROPERTY(autoSize), SCRIPT_PROPERTY(autoSizeMin),
               SCRIPT_PROPERTY(autoSizeMax), SCRIPT_PROPERTY(alignment), SCRIPT_PROPERTY(anchorToGlyphBounds),
               SCRIPT_PROPERTY(fontSize), SCRIPT_PROPERTY(horizontalOverflowMode),
               SCRIPT_PROPERTY(verticalOverflowMode), SCRIPT_PROPERTY(lineSpacing), SCRIPT_PROPERTY(fontStyle),
               SCRIPT_PROPERTY(fontSettings), SCRIPT_PROPERTY(displayGenerator), SCRIPT_PROPERTY(measureGenerator),
               SCRIPT_PROPERTY(pixelsPerUnit), SCRIPT_PROPERTY(minWidth), SCRIPT_PROPERTY(preferredWidth),
               SCRIPT_PROPERTY(flexibleWidth), SCRIPT_PROPERTY(minHeight), SCRIPT_PROPERTY(preferredHeight),
               SCRIPT_PROPERTY(flexibleHeight), SCRIPT_PROPERTY(priority), SCRIPT_PROPERTY(textureForRendering),
               SCRIPT_METHOD(BuildLayoutSettings), SCRIPT_METHOD(AnchorPivot), SCRIPT_METHOD(OnFontAtlasRebuilt),
               SCRIPT_METHOD(UseBuiltinFont), SCRIPT_METHOD(UploadGeometry), SCRIPT_METHOD(MeasureHorizontal),
               SCRIPT_METHOD(MeasureVertical), SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Text"_s, 10));
SCRIPT_REFLECT(QuellinEngine::UI::FontRebuildTracker, "QuellinEngine.UI", SCRIPT_METHOD(Track), SCRIPT_METHOD(Untrack),
               SCRIPT_METHOD(RebuildTextsOfFont), SCRIPT_PROPERTY(trackedFontCount), SCRIPT_PROPERTY(subscribed));
