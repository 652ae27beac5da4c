#pragma once
// TextLayoutState: one run of the layout engine. Turns a UTF-16 string and a font into four
// vertices per character (written straight into the caller's array), cursor positions, advances,
// line records, one triangle list per material and the text's bounds. Layout space is y-down with
// the first line's top at 0.
//
//     dynamic_array<UIVertex> vertices(4 * length + 4, UIVertex());
//     TextLayoutSettings settings;               // limits, alignment, snapping ...
//     TextLayoutState layout(text, length, font, settings, vertices);
//     layout.Prepare();                          // markup, glyph caching, tab width
//     bool fits = layout.Layout(&errorWord);     // false when cut or broken inside a word
//     Rectf bounds = layout.GetBounds();
//
// No state survives a run. Main thread only; at most 16382 characters (16-bit indices).

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Text/TextFormat.h"
#include "Runtime/Text/TextGenerator.h"

namespace TextRendering
{
class Font;

struct TextLayoutSettings
{
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t fontSize = 0;    // 0: the font's own
    float widthLimit = 0.0f; // 0 or less: no wrapping
    float heightLimit = 3.402823466e+38f;
    bool richText = false;
    int32_t style = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    float pixelScale = 1.0f;
    float sizeRatio = 1.0f;
    int32_t alignment = 0; // 0 left, 1 centre, 2 right, other: unshifted
    int32_t tabSize = 4;   // in spaces
    bool pixelSnap = true;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

class TextLayoutState
{
public:
    enum
    {
        kMaxMaterials = 8,
        kMaxCharacters = 16382,
    };

    TextLayoutState(const char16_t* text, int32_t length, Font& font, const TextLayoutSettings& settings,
                    dynamic_array<UIVertex>& output);

    void Prepare();
    // Fits; `errorWord` (optional) receives the font's size and style narrowing bits.
    bool Layout(int32_t* errorWord = nullptr);
    // The text rectangle (layout space).
    Rectf GetBounds() const;

    int32_t GetVerticesWritten() const { return m_VertexWrite; }
    int32_t GetCharacterCount() const { return m_CharacterCount; }
    int32_t GetTrialSize() const { return m_TrialSize; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const dynamic_array<float>& GetAdvances() const { return m_Advances; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }
    const dynamic_array<uint16_t>& GetIndices(int32_t material) const { return m_Indices[material]; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    const std::vector<FormatChange>& GetFormatChanges() const { return m_FormatChanges; }

private:
    float Snap(float value) const;
    float Scaled(float metric, float size) const;
    void ApplyFormatChanges();
    void WriteDegenerate(int32_t index);
    void ShiftQuads(int32_t first, int32_t last, float dx, float dy);
    bool Glyph(char16_t c, int32_t* errorWord);
    void Space();
    bool Tab();
    bool LineFeed();
    bool Wrap();
    void Align(int32_t first, int32_t last, int32_t through);
    bool FinishLine(int32_t first, int32_t end, float* outDy);
    void AppendQuadTriangles(int32_t index, int32_t material);
    bool QuadTagAsGlyph(const FormatChange& change);

    std::vector<FormatChange> m_FormatChanges;
    dynamic_array<uint16_t> m_Indices[kMaxMaterials];
    dynamic_array<UIVertex>& m_Output;
    Font& m_Font;
    int32_t m_TrialSize;
    TextLayoutSettings m_Settings;
    dynamic_array<char16_t> m_Text;
    int32_t m_TabWidth = 0;

    size_t m_NextFormatChange = 0;
    int32_t m_Current = 0;
    int32_t m_PreviousCharacter = -1;
    int32_t m_WordStart = 0, m_LineStart = 0, m_LineLast = 0;
    int32_t m_CharacterCount = 0;
    int32_t m_MaterialCount = 1;
    float m_MinY = 3.402823466e+38f, m_MaxY = 0.0f;
    float m_PreviousDescent = 0.0f;
    float m_LineWidth = 0.0f, m_WordWidth = 0.0f, m_WordStartX = 0.0f, m_MaxLineWidth = 0.0f;
    int32_t m_WhitespaceRun = 0;
    float m_CursorX = 0.0f, m_CursorY = 0.0f, m_CursorZ = 0.0f;
    TextFormatStack m_FormatStack;
    bool m_Fits = true;
    bool m_FirstLine = true;
    dynamic_array<Vector2f> m_CursorPositions;
    dynamic_array<float> m_Advances;
    dynamic_array<float> m_Sizes;
    dynamic_array<UILineInfo> m_Lines;
    int32_t m_VertexWrite = 0; // in vertices from the start of the output
};
} // namespace TextRendering
