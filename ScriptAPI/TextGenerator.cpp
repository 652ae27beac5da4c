#include "ScriptAPI/TextGenerator.h"

#include <cstddef>

#include "ScriptAPI/BaseFinalizer.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using System::Collections::Generic::List;

namespace
{
bool SameString(const Ref<System::String>& a, const Ref<System::String>& b)
{
    if (a.object() == nullptr || b.object() == nullptr)
        return a.object() == b.object();
    return a == b;
}

bool Near(float a, float b)
{
    return Mathf::Approximately(a, b);
}
} // namespace

bool TextGenerationSettings::Equals(const TextGenerationSettings& other) const
{
    return Near(color.r, other.color.r) && Near(color.g, other.color.g) && Near(color.b, other.color.b) &&
           Near(color.a, other.color.a) && fontSize == other.fontSize && resizeTextMinSize == other.resizeTextMinSize &&
           resizeTextMaxSize == other.resizeTextMaxSize && fontStyle == other.fontStyle &&
           textAnchor == other.textAnchor && verticalOverflow == other.verticalOverflow &&
           horizontalOverflow == other.horizontalOverflow && richText == other.richText &&
           alignByGeometry == other.alignByGeometry && resizeTextForBestFit == other.resizeTextForBestFit &&
           updateBounds == other.updateBounds && Near(scaleFactor, other.scaleFactor) &&
           Near(lineSpacing, other.lineSpacing) && Near(generationExtents.x, other.generationExtents.x) &&
           Near(generationExtents.y, other.generationExtents.y) && Near(pivot.x, other.pivot.x) &&
           Near(pivot.y, other.pivot.y) && QuellinEngine::Object::CompareBaseObjects(font, other.font);
}

// ---- Life ------------------------------------------------------------------------------------

void TextGenerator::ctor()
{
    ctor(50);
}

void TextGenerator::ctor(int32_t initialCapacity)
{
    m_Verts = List<UIVertex>::New((initialCapacity + 1) * 4);
    m_Characters = List<UICharInfo>::New(initialCapacity + 1);
    m_Lines = List<UILineInfo>::New(20);
    Init();
}

void TextGenerator::Init()
{
    SCRIPT_ICALL("QuellinEngine.TextGenerator::Init()", void(TextGenerator*))(this);
}

void TextGenerator::Dispose_cpp()
{
    SCRIPT_ICALL("QuellinEngine.TextGenerator::Dispose_cpp()", void(TextGenerator*))(this);
}

void TextGenerator::Finalize()
{
    BaseFinalizer base{this};
    Dispose();
}

void TextGenerator::Dispose()
{
    Dispose_cpp();
}

void TextGenerator::Invalidate()
{
    m_HasGenerated = false;
}

// ---- Populate --------------------------------------------------------------------------------

TextGenerationSettings TextGenerator::ValidatedSettings(const TextGenerationSettings& settings)
{
    const bool present = QuellinEngine::Object::op_Implicit(settings.font);
    if (present && settings.font->get_dynamic())
        return settings;
    TextGenerationSettings cleaned = settings;
    if (cleaned.fontSize != 0 || cleaned.fontStyle != FontStyle::Normal)
    {
        if (present)
        {
            auto args = ObjectArray::New(1);
            (*args)[0] = Ref<System::Object>(settings.font->get_name());
            Debug::LogWarningFormat(
                Ref<QuellinEngine::Object>(settings.font),
                "Font size and style overrides are only supported for dynamic fonts. Font '{0}' is not dynamic."_s,
                args);
        }
        cleaned.fontSize = 0;
        cleaned.fontStyle = FontStyle::Normal;
    }
    if (cleaned.resizeTextForBestFit)
    {
        if (present)
        {
            auto args = ObjectArray::New(1);
            (*args)[0] = Ref<System::Object>(settings.font->get_name());
            Debug::LogWarningFormat(Ref<QuellinEngine::Object>(settings.font),
                                    "BestFit is only supported for dynamic fonts. Font '{0}' is not dynamic."_s, args);
        }
        cleaned.resizeTextForBestFit = false;
    }
    return cleaned;
}

bool TextGenerator::Populate_Internal(Ref<System::String> str, const TextGenerationSettings& s, uint32_t& error)
{
    Color color = s.color;
    ++m_Generations;
    return SCRIPT_ICALL("QuellinEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(QuellinEngine.TextGenerator,"
                        "System.String,QuellinEngine.Font,QuellinEngine.Color&,System.Int32,System.Single,System."
                        "Single,QuellinEngine.FontStyle,System.Boolean,System.Boolean,System.Int32,System.Int32,"
                        "System.Int32,System.Int32,System.Boolean,QuellinEngine.TextAnchor,System.Single,System."
                        "Single,System.Single,System.Single,System.Boolean,System.Boolean,System.UInt32&)",
                        bool(TextGenerator*, System::String*, Font*, Color*, int32_t, float, float, FontStyle, bool,
                             bool, int32_t, int32_t, int32_t, int32_t, bool, TextAnchor, float, float, float, float,
                             bool, bool, uint32_t*))(
        this, str.get(), s.font.get(), &color, s.fontSize, s.scaleFactor, s.lineSpacing, s.fontStyle, s.richText,
        s.resizeTextForBestFit, s.resizeTextMinSize, s.resizeTextMaxSize, int32_t(s.verticalOverflow),
        int32_t(s.horizontalOverflow), s.updateBounds, s.textAnchor, s.generationExtents.x, s.generationExtents.y,
        s.pivot.x, s.pivot.y, s.generateOutOfBounds, s.alignByGeometry, &error);
}

int32_t TextGenerator::PopulateWithCache(Ref<System::String> str, const TextGenerationSettings& settings)
{
    if (m_HasGenerated && SameString(str, m_LastString) && m_LastSettings.Equals(settings))
        return m_LastValid;
    m_LastString = str;
    m_HasGenerated = true;
    m_CachedVerts = m_CachedCharacters = m_CachedLines = false;
    m_LastSettings = settings;
    const TextGenerationSettings cleaned = ValidatedSettings(settings);
    uint32_t error = 0;
    Populate_Internal(str, cleaned, error);
    m_LastValid = int32_t(error);
    return m_LastValid;
}

bool TextGenerator::Populate(Ref<System::String> str, TextGenerationSettings settings)
{
    return PopulateWithCache(str, settings) == 0;
}

bool TextGenerator::PopulateWithErrors(Ref<System::String> str, TextGenerationSettings settings,
                                       Ref<QuellinEngine::Object> context)
{
    const int32_t error = PopulateWithCache(str, settings);
    if (error == 0)
        return true;
    if (error & 1)
    {
        auto args = ObjectArray::New(1);
        (*args)[0] = Ref<System::Object>(settings.font);
        Debug::LogErrorFormat(context, "Font '{0}' is not dynamic, which is required to override its size"_s, args);
    }
    if (error & 2)
    {
        auto args = ObjectArray::New(1);
        (*args)[0] = Ref<System::Object>(settings.font);
        Debug::LogErrorFormat(context, "Font '{0}' is not dynamic, which is required to override its style"_s, args);
    }
    return false;
}

float TextGenerator::GetPreferredWidth(Ref<System::String> str, TextGenerationSettings settings)
{
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.updateBounds = true;
    Populate(str, settings);
    return get_rectExtents().get_width();
}

float TextGenerator::GetPreferredHeight(Ref<System::String> str, TextGenerationSettings settings)
{
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.updateBounds = true;
    Populate(str, settings);
    return get_rectExtents().get_height();
}

// ---- Results ---------------------------------------------------------------------------------

Rect TextGenerator::get_rectExtents()
{
    Rect extents;
    SCRIPT_ICALL("QuellinEngine.TextGenerator::INTERNAL_get_rectExtents(QuellinEngine.Rect&)",
                 void(TextGenerator*, Rect*))
    (this, &extents);
    return extents;
}

void TextGenerator::GetVerticesInternal(Ref<System::Object> list)
{
    SCRIPT_ICALL("QuellinEngine.TextGenerator::GetVerticesInternal(System.Object)",
                 void(TextGenerator*, System::Object*))
    (this, list.object());
}

void TextGenerator::GetCharactersInternal(Ref<System::Object> list)
{
    SCRIPT_ICALL("QuellinEngine.TextGenerator::GetCharactersInternal(System.Object)",
                 void(TextGenerator*, System::Object*))
    (this, list.object());
}

void TextGenerator::GetLinesInternal(Ref<System::Object> list)
{
    SCRIPT_ICALL("QuellinEngine.TextGenerator::GetLinesInternal(System.Object)", void(TextGenerator*, System::Object*))
    (this, list.object());
}

void TextGenerator::GetVertices(Ref<List<UIVertex>> vertices)
{
    GetVerticesInternal(Ref<System::Object>(vertices));
}

void TextGenerator::GetCharacters(Ref<List<UICharInfo>> characters)
{
    GetCharactersInternal(Ref<System::Object>(characters));
}

void TextGenerator::GetLines(Ref<List<UILineInfo>> lines)
{
    GetLinesInternal(Ref<System::Object>(lines));
}

Ref<List<UIVertex>> TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        m_CachedVerts = true;
    }
    return m_Verts;
}

Ref<List<UICharInfo>> TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

Ref<List<UILineInfo>> TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

int32_t TextGenerator::get_characterCount()
{
    return SCRIPT_ICALL("QuellinEngine.TextGenerator::get_characterCount()", int32_t(TextGenerator*))(this);
}

int32_t TextGenerator::get_lineCount()
{
    return SCRIPT_ICALL("QuellinEngine.TextGenerator::get_lineCount()", int32_t(TextGenerator*))(this);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::UICharInfo, "QuellinEngine", SCRIPT_FIELD(cursorPos), SCRIPT_FIELD(charWidth));
SCRIPT_REFLECT(QuellinEngine::UILineInfo, "QuellinEngine", SCRIPT_FIELD(startCharIdx), SCRIPT_FIELD(height),
               SCRIPT_FIELD(topY));
SCRIPT_REFLECT(QuellinEngine::TextGenerationSettings, "QuellinEngine", SCRIPT_FIELD(font), SCRIPT_FIELD(color),
               SCRIPT_FIELD(fontSize), SCRIPT_FIELD(lineSpacing), SCRIPT_FIELD(richText), SCRIPT_FIELD(scaleFactor),
               SCRIPT_FIELD(fontStyle), SCRIPT_FIELD(textAnchor), SCRIPT_FIELD(alignByGeometry),
               SCRIPT_FIELD(resizeTextForBestFit), SCRIPT_FIELD(resizeTextMinSize), SCRIPT_FIELD(resizeTextMaxSize),
               SCRIPT_FIELD(updateBounds), SCRIPT_FIELD(verticalOverflow), SCRIPT_FIELD(horizontalOverflow),
               SCRIPT_FIELD(generationExtents), SCRIPT_FIELD(pivot), SCRIPT_FIELD(generateOutOfBounds));
SCRIPT_REFLECT(QuellinEngine::TextGenerator, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Ptr),
               SCRIPT_PRIVATE_FIELD(m_LastString), SCRIPT_PRIVATE_FIELD(m_LastSettings),
               SCRIPT_PRIVATE_FIELD(m_HasGenerated), SCRIPT_PRIVATE_FIELD(m_LastValid), SCRIPT_PRIVATE_FIELD(m_Verts),
               SCRIPT_PRIVATE_FIELD(m_Characters), SCRIPT_PRIVATE_FIELD(m_Lines), SCRIPT_PRIVATE_FIELD(m_CachedVerts),
               SCRIPT_PRIVATE_FIELD(m_CachedCharacters), SCRIPT_PRIVATE_FIELD(m_CachedLines),
               SCRIPT_PRIVATE_FIELD(m_Generations), SCRIPT_CTOR(), SCRIPT_METHOD_SIG(ctor, void(int32_t)),
               SCRIPT_METHOD(Dispose), SCRIPT_METHOD(Invalidate), SCRIPT_METHOD(Populate),
               SCRIPT_METHOD(PopulateWithErrors), SCRIPT_METHOD(GetPreferredWidth), SCRIPT_METHOD(GetPreferredHeight),
               SCRIPT_PROPERTY(rectExtents), SCRIPT_PROPERTY(verts), SCRIPT_PROPERTY(characters),
               SCRIPT_PROPERTY(lines), SCRIPT_METHOD(GetVertices), SCRIPT_METHOD(GetCharacters),
               SCRIPT_METHOD(GetLines), SCRIPT_PROPERTY(characterCount), SCRIPT_PROPERTY(characterCountVisible),
               SCRIPT_PROPERTY(lineCount), SCRIPT_FINALIZER());
static_assert(sizeof(QuellinEngine::UICharInfo) == 12 && sizeof(QuellinEngine::UILineInfo) == 12,
              "the native generator writes these records byte for byte");
