#pragma once
// QuellinEngine.TextGenerator: lays a string out with a font and TextGenerationSettings into UI
// vertices, per-character and per-line records. A one-entry cache (the last string and settings)
// makes repeated layout passes with unchanged input free, and the result lists are filled on
// first access:
//
//     Ref<TextGenerator> generator = TextGenerator::New();
//     TextGenerationSettings settings = ...;          // font, size, extents, anchor ...
//     if (generator->PopulateWithErrors(label, settings, owner))
//         DrawQuads(generator->get_verts());
//     float width = generator->GetPreferredWidth(label, settings);
//     generator->Dispose();
//
// Main thread only.
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/UIVertex.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
enum class TextAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};
SCRIPT_ENUM(TextAnchor, "QuellinEngine", UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
            LowerLeft, LowerCenter, LowerRight);

enum class VerticalWrapMode : int32_t
{
    Truncate = 0,
    Overflow = 1,
};
SCRIPT_ENUM(VerticalWrapMode, "QuellinEngine", Truncate, Overflow);

enum class HorizontalWrapMode : int32_t
{
    Wrap = 0,
    Overflow = 1,
};
SCRIPT_ENUM(HorizontalWrapMode, "QuellinEngine", Wrap, Overflow);

struct UICharInfo
{
    SCRIPT_STRUCT(UICharInfo);
    Vector2 cursorPos;
    float charWidth;
};

struct UILineInfo
{
    SCRIPT_STRUCT(UILineInfo);
    int32_t startCharIdx;
    int32_t height;
    float topY;
};

struct TextGenerationSettings
{
    SCRIPT_STRUCT(TextGenerationSettings);
    Ref<Font> font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    FontStyle fontStyle;
    TextAnchor textAnchor;
    bool alignByGeometry;
    bool resizeTextForBestFit;
    int32_t resizeTextMinSize;
    int32_t resizeTextMaxSize;
    bool updateBounds;
    VerticalWrapMode verticalOverflow;
    HorizontalWrapMode horizontalOverflow;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generateOutOfBounds;

    // Every field but generateOutOfBounds; colours, scales, spacing, extents and pivot
    // approximately; fonts as engine objects (a destroyed font equals null).
    bool Equals(const TextGenerationSettings& other) const;
};

class TextGenerator : public System::Object
{
    SCRIPT_CLASS(TextGenerator, System::Object);

public:
    void ctor();
    void ctor(int32_t initialCapacity);
    void Finalize() override;
    void Dispose();
    void Invalidate();

    bool Populate(Ref<System::String> str, TextGenerationSettings settings);
    bool PopulateWithErrors(Ref<System::String> str, TextGenerationSettings settings,
                            Ref<QuellinEngine::Object> context);
    float GetPreferredWidth(Ref<System::String> str, TextGenerationSettings settings);
    float GetPreferredHeight(Ref<System::String> str, TextGenerationSettings settings);

    Rect get_rectExtents();
    Ref<System::Collections::Generic::List<UIVertex>> get_verts();
    Ref<System::Collections::Generic::List<UICharInfo>> get_characters();
    Ref<System::Collections::Generic::List<UILineInfo>> get_lines();
    void GetVertices(Ref<System::Collections::Generic::List<UIVertex>> vertices);
    void GetCharacters(Ref<System::Collections::Generic::List<UICharInfo>> characters);
    void GetLines(Ref<System::Collections::Generic::List<UILineInfo>> lines);
    int32_t get_characterCount();
    int32_t get_characterCountVisible() { return get_characterCount() - 1; }
    int32_t get_lineCount();

    // Generations run since construction (what the cache saved shows in it); not a script member.
    int32_t GetGenerationCount() const { return m_Generations; }

private:
    int32_t PopulateWithCache(Ref<System::String> str, const TextGenerationSettings& settings);
    TextGenerationSettings ValidatedSettings(const TextGenerationSettings& settings);
    bool Populate_Internal(Ref<System::String> str, const TextGenerationSettings& settings, uint32_t& error);
    void Init();
    void Dispose_cpp();
    void GetVerticesInternal(Ref<System::Object> list);
    void GetCharactersInternal(Ref<System::Object> list);
    void GetLinesInternal(Ref<System::Object> list);

    void* m_Ptr; // the native generator: the first field, read by the internal calls
    Ref<System::String> m_LastString;
    TextGenerationSettings m_LastSettings;
    bool m_HasGenerated;
    int32_t m_LastValid;
    Ref<System::Collections::Generic::List<UIVertex>> m_Verts;
    Ref<System::Collections::Generic::List<UICharInfo>> m_Characters;
    Ref<System::Collections::Generic::List<UILineInfo>> m_Lines;
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;
    int32_t m_Generations;
};
} // namespace QuellinEngine
