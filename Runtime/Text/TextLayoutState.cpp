#include "Runtime/Text/TextLayoutState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture.h"

namespace TextRendering
{
namespace
{
// Restores the execution restrictions on every exit path.
class ExecutionRestrictionScope
{
public:
    explicit ExecutionRestrictionScope(uint32_t restrictions) : m_Saved(SetExecutionRestrictions(restrictions)) {}
    ~ExecutionRestrictionScope() { SetExecutionRestrictions(m_Saved); }

private:
    uint32_t m_Saved;
};
} // namespace

TextLayoutState::TextLayoutState(const char16_t* text, int32_t length, Font& font, const TextLayoutSettings& settings,
                                 dynamic_array<UIVertex>& output)
    : m_Output(output)
    , m_Font(font)
    , m_Settings(settings)
    , m_Text(kMemDynamicArray)
    , m_CursorPositions(kMemDynamicArray)
    , m_Advances(kMemDynamicArray)
    , m_Sizes(kMemDynamicArray)
    , m_Lines(kMemDynamicArray)
{
    const int32_t size = settings.fontSize != 0 ? settings.fontSize : font.GetFontSize();
    m_TrialSize = SaturatingInt(std::floor(float(size) * settings.sizeRatio + 0.5f));
    if (length > 0)
        m_Text.assign(text, text + length);
    TextFormat base;
    base.style = settings.style;
    base.color = settings.color;
    base.size = m_TrialSize;
    m_FormatStack.push_back(base);
}

float TextLayoutState::Snap(float value) const
{
    if (!m_Settings.pixelSnap)
        return value;
    const float scale = m_Settings.pixelScale;
    return std::floor(value * scale + 0.5f) / scale;
}

float TextLayoutState::Scaled(float metric, float size) const
{
    const int32_t fontSize = m_Font.GetFontSize();
    if (size != 0.0f && fontSize != 0)
        return metric * std::min(size, float(kFontMaxSize)) / float(fontSize);
    return metric;
}

// ---- Preparation -----------------------------------------------------------------------------

void TextLayoutState::Prepare()
{
    const int32_t length = int32_t(m_Text.size());
    if (m_Settings.richText)
        ParseFormatChanges(m_Text.data(), length, m_FormatChanges);
    m_MaterialCount = 1;
    for (FormatChange& change : m_FormatChanges)
    {
        if (change.flags & kFormatSize)
            change.size = change.size != 0
                              ? SaturatingInt(float(change.size) * m_Settings.scaleFactor * m_Settings.sizeRatio)
                              : SaturatingInt(float(m_TrialSize) * m_Settings.scaleFactor);
        if (change.flags & (kFormatMaterial | kFormatQuad))
        {
            if (uint32_t(change.material) > 7)
            {
                LogWarningMessage(FormatString("Only %d materials are allowed per TextMesh.", 8));
                change.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }
    {
        ExecutionRestrictionScope scope(1);
        static const char16_t kSpace = u' ';
        m_Font.CacheGlyphsForText(&kSpace, 1, m_TrialSize, m_Settings.style, nullptr, m_Settings.pixelScale);
        m_Font.CacheGlyphsForText(m_Text.data(), length, m_TrialSize, m_Settings.style, &m_FormatChanges,
                                  m_Settings.pixelScale);
    }
    const float space = m_Font.GetGlyphAdvance(' ', m_TrialSize, m_Settings.style, m_Settings.pixelScale);
    m_TabWidth = SaturatingInt(float(m_Settings.tabSize) * (space != 0.0f ? space : 4.0f));
    m_PreviousDescent = 0.0f;
    m_MinY = FLT_MAX;
    m_MaxY = 0.0f;
    m_CursorX = m_CursorY = m_CursorZ = 0.0f;

    int64_t n = std::min<int64_t>((int64_t(m_Output.size()) - 4) / 4, length);
    if (n < 0)
        n = 0;
    if (4 * n + 4 >= 65536)
    {
        LogErrorMessage("String too long for TextMeshGenerator. Cutting off characters.");
        n = kMaxCharacters;
    }
    m_CharacterCount = int32_t(n);
    m_Indices[0].reserve(size_t(6) * size_t(n + 1));
    m_CursorPositions.resize_initialized(n + 1, Vector2f(0, 0));
    m_Advances.resize_initialized(n + 1, 0.0f);
    m_Sizes.resize_initialized(n + 1, 0.0f);
    m_VertexWrite = 0;
    m_Fits = true;
}

// ---- Quads -----------------------------------------------------------------------------------

void TextLayoutState::WriteDegenerate(int32_t index)
{
    UIVertex* quad = &m_Output[size_t(index) * 4];
    for (int32_t k = 0; k < 4; ++k)
        quad[k].position = Vector3f(m_CursorX, m_CursorY, m_CursorZ);
    m_VertexWrite = std::max(m_VertexWrite, 4 * (index + 1));
}

void TextLayoutState::AppendQuadTriangles(int32_t index, int32_t material)
{
    dynamic_array<uint16_t>& list = m_Indices[std::clamp(material, 0, int32_t(kMaxMaterials) - 1)];
    const uint16_t base = uint16_t(4 * index);
    // One at a time: the array doubles as it grows (a ranged insert reserves exactly).
    for (uint16_t corner : {uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3), base})
        list.push_back(corner);
}

void TextLayoutState::ShiftQuads(int32_t first, int32_t last, float dx, float dy)
{
    for (int32_t i = std::max(first, 0); i <= last && i <= m_CharacterCount; ++i)
    {
        UIVertex* quad = &m_Output[size_t(i) * 4];
        for (int32_t k = 0; k < 4; ++k)
        {
            quad[k].position.x += dx;
            quad[k].position.y += dy;
        }
        if (size_t(i) < m_CursorPositions.size())
        {
            m_CursorPositions[i].x += dx;
            m_CursorPositions[i].y += dy;
        }
    }
}

// ---- Markup ----------------------------------------------------------------------------------

bool TextLayoutState::QuadTagAsGlyph(const FormatChange& change)
{
    const TextFormat& top = m_FormatStack.back();
    float h = Snap(float(top.size));
    if (h == 0.0f)
        h = Snap(m_Font.GetFontSize() != 0 ? float(m_Font.GetFontSize()) : m_Font.GetContents().m_Ascent);
    const float w = change.height != 0.0f ? Snap(h * change.width / change.height) : 0.0f;
    const int32_t i = m_Current;
    UIVertex* quad = &m_Output[size_t(i) * 4];
    const float x = m_CursorX, y = m_CursorY;
    quad[0].position = Vector3f(x, y - h, m_CursorZ);
    quad[1].position = Vector3f(x + w, y - h, m_CursorZ);
    quad[2].position = Vector3f(x + w, y, m_CursorZ);
    quad[3].position = Vector3f(x, y, m_CursorZ);
    quad[0].uv0 = Vector2f(change.x, change.y + change.height);
    quad[1].uv0 = Vector2f(change.x + change.width, change.y + change.height);
    quad[2].uv0 = Vector2f(change.x + change.width, change.y);
    quad[3].uv0 = Vector2f(change.x, change.y);
    for (int32_t k = 0; k < 4; ++k)
        quad[k].color = top.color;
    AppendQuadTriangles(i, top.material);
    m_VertexWrite = std::max(m_VertexWrite, 4 * (i + 1));
    m_CursorPositions[i] = Vector2f(x, y);
    m_Advances[i] = w;
    m_Sizes[i] = h;
    if (m_WhitespaceRun > 0)
    {
        m_WhitespaceRun = 0;
        m_WordStart = i;
        m_WordStartX = m_CursorX;
    }
    if (m_Settings.widthLimit > 0.0f && m_CursorX + w > m_Settings.widthLimit && !Wrap())
        return false;
    m_WordWidth += w;
    m_CursorX += w;
    m_LineWidth += w;
    m_PreviousCharacter = 0;
    return true;
}

// ---- Layout ----------------------------------------------------------------------------------

bool TextLayoutState::Layout(int32_t* errorWord)
{
    const int32_t n = m_CharacterCount;
    for (m_Current = 0; m_Current <= n;)
    {
        // Tag characters: the changes that start here, in list order.
        while (m_NextFormatChange < m_FormatChanges.size() && m_FormatChanges[m_NextFormatChange].start <= m_Current)
        {
            const FormatChange& change = m_FormatChanges[m_NextFormatChange++];
            ApplyFormatChange(m_FormatStack, change);
            const int32_t end = std::min(change.start + change.length, n);
            if (change.IsOpeningQuad() && m_Current < end)
            {
                if (!QuadTagAsGlyph(change))
                    return false;
                ++m_Current;
            }
            for (; m_Current < end; ++m_Current)
            {
                WriteDegenerate(m_Current);
                m_CursorPositions[m_Current] = Vector2f(m_CursorX, m_CursorY);
                m_Advances[m_Current] = 0.0f;
                m_Sizes[m_Current] = 0.0f;
            }
        }
        const TextFormat& top = m_FormatStack.back();
        m_Sizes[m_Current] = float(top.size);
        const char16_t c = m_Current < n ? m_Text[m_Current] : u'\n';
        m_CursorPositions[m_Current] =
            Vector2f(m_CursorX, m_CursorY - Snap(Scaled(m_Font.GetContents().m_Ascent, float(top.size))));
        bool ok = true;
        switch (c)
        {
            case u'\t': ok = Tab(); break;
            case u' ': Space(); break;
            case u'\n': ok = LineFeed(); break;
            default: ok = Glyph(c, errorWord); break;
        }
        if (!ok)
            return false;
        ++m_Current;
    }
    return m_Fits;
}

bool TextLayoutState::Glyph(char16_t c, int32_t* errorWord)
{
    const TextFormat& top = m_FormatStack.back();
    const FontContents& contents = m_Font.GetContents();
    const float scale = m_Settings.pixelScale;
    Rectf vert, uv;
    bool flipped = false;
    int32_t flags = 0;
    m_Font.LookupGlyph(c, top.size, top.style, scale, &vert, &uv, &flipped, &flags);
    if (errorWord != nullptr)
        *errorWord |= flags;
    const float a = Snap(m_Font.GetGlyphAdvance(c, top.size, top.style, scale));
    m_Advances[m_Current] = a;
    if (vert.width == 0.0f)
    {
        vert.width = a;
        vert.height = 0.0f;
    }
    float left = Snap(vert.x), right = Snap(vert.x + vert.width);
    float topY = Snap(-vert.y), bottom = Snap(-(vert.y + vert.height));

    if (!contents.m_KerningValues.empty() && m_PreviousCharacter != -1)
    {
        auto found = contents.m_KerningValues.find(KerningPairKey(uint16_t(m_PreviousCharacter), uint16_t(c)));
        if (found != contents.m_KerningValues.end())
        {
            float k = found->second;
            const int32_t fontSize = m_Font.GetFontSize();
            if (m_TrialSize != 0 && top.size != 0 && fontSize != 0)
                k *= float(top.size) / float(fontSize);
            k = Snap(k);
            m_CursorX += k;
            m_LineWidth += k;
            m_WordWidth += k;
        }
    }

    if (contents.m_CharacterPadding == 0)
        if (Texture* texture = m_Font.GetGlyphTextureObject())
        {
            const float d = 0.5f / scale;
            left -= d;
            right += d;
            topY -= d;
            bottom += d;
            const float tw = float(std::max(texture->GetDataWidth(), 1));
            const float th = float(std::max(texture->GetDataHeight(), 1));
            const float sx = (uv.width < 0.0f ? -1.0f : 1.0f) / tw;
            const float sy = (uv.height < 0.0f ? -1.0f : 1.0f) / th;
            uv.x -= sx / 2;
            uv.width += sx;
            uv.y -= sy / 2;
            uv.height += sy;
        }

    const int32_t i = m_Current;
    UIVertex* quad = &m_Output[size_t(i) * 4];
    const float x = m_CursorX, y = m_CursorY, z = m_CursorZ;
    quad[0].position = Vector3f(x + left, y + topY, z);
    quad[1].position = Vector3f(x + right, y + topY, z);
    quad[2].position = Vector3f(x + right, y + bottom, z);
    quad[3].position = Vector3f(x + left, y + bottom, z);
    quad[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
    quad[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
    quad[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
    quad[3].uv0 = Vector2f(uv.x, uv.y);
    if (flipped)
        std::swap(quad[0].uv0, quad[2].uv0);
    for (int32_t k = 0; k < 4; ++k)
        quad[k].color = top.color;
    AppendQuadTriangles(i, top.material);
    m_VertexWrite = std::max(m_VertexWrite, 4 * (i + 1));

    if (m_WhitespaceRun > 0)
    {
        m_WhitespaceRun = 0;
        m_WordStart = i;
        m_WordStartX = m_CursorX;
    }
    if (m_Settings.widthLimit > 0.0f && m_CursorX + a > m_Settings.widthLimit && !Wrap())
        return false;
    m_WordWidth += a;
    m_CursorX += a;
    m_LineWidth += a;
    m_PreviousCharacter = c;
    return true;
}

void TextLayoutState::Space()
{
    const TextFormat& top = m_FormatStack.back();
    const float a = Snap(m_Font.GetGlyphAdvance(' ', top.size, top.style, m_Settings.pixelScale));
    const int32_t i = m_Current;
    UIVertex* quad = &m_Output[size_t(i) * 4];
    quad[0].position = quad[3].position = Vector3f(m_CursorX, m_CursorY, m_CursorZ);
    quad[1].position = quad[2].position = Vector3f(m_CursorX + a, m_CursorY, m_CursorZ);
    m_VertexWrite = std::max(m_VertexWrite, 4 * (i + 1));
    m_Advances[i] = a;
    if (m_WhitespaceRun == 0)
        m_LineLast = i - 1;
    ++m_WhitespaceRun;
    m_LineWidth += a;
    m_WordWidth = 0.0f;
    m_CursorX += a;
}

bool TextLayoutState::Tab()
{
    const int32_t i = m_Current;
    if (m_WhitespaceRun == 0)
        m_LineLast = i;
    ++m_WhitespaceRun;
    float stop = m_CursorX;
    float unsnapped = m_CursorX;
    if (m_TabWidth > 0)
    {
        const float k = std::floor(m_CursorX / float(m_TabWidth)) + 1.0f;
        unsnapped = k * float(m_TabWidth);
        stop = Snap(unsnapped);
    }
    m_Advances[i] = stop - m_CursorX;
    m_CursorX = m_LineWidth = stop;
    WriteDegenerate(i);
    m_WordWidth = 0.0f;
    if (m_Settings.widthLimit > 0.0f && unsnapped > m_Settings.widthLimit)
        return Wrap();
    return true;
}

bool TextLayoutState::LineFeed()
{
    const int32_t i = m_Current;
    WriteDegenerate(i);
    m_Advances[i] = 0.0f;
    Align(m_LineStart, i - 1, i);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    float dy;
    if (!FinishLine(m_LineStart, i + 1, &dy))
        return false;
    m_CursorX = 0.0f;
    m_LineWidth = 0.0f;
    m_WhitespaceRun = 0;
    m_LineLast = m_WordStart = m_LineStart = i + 1;
    return true;
}

bool TextLayoutState::Wrap()
{
    const int32_t current = m_Current;
    if (m_WordStart == m_LineStart)
    {
        // One word fills the whole line: break it before the character that overflows.
        m_WordStart = current;
        m_WordWidth = 0.0f;
        m_WordStartX = m_CursorX;
        m_LineLast = current - 1;
        m_Fits = false;
    }
    Align(m_LineStart, m_LineLast, m_WordStart - 1);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
    float dy;
    if (!FinishLine(m_LineStart, m_WordStart, &dy))
        return false;
    ShiftQuads(m_WordStart, current, -m_WordStartX, dy);
    m_CursorX -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_LineLast = m_WordStart;
    m_WordStartX = 0.0f;
    return true;
}

void TextLayoutState::Align(int32_t first, int32_t last, int32_t through)
{
    if (last < first || first < 0)
        return;
    float left = m_CursorPositions[first].x;
    float right = m_CursorPositions[last].x + m_Advances[last];
    if (m_Settings.alignByGeometry)
    {
        left = m_Output[size_t(first) * 4].position.x;
        right = m_Output[size_t(last) * 4 + 1].position.x;
    }
    float shift;
    switch (m_Settings.alignment)
    {
        case 0: shift = -Snap(left); break;
        case 1: shift = -Snap((left + right) / 2); break;
        case 2: shift = -Snap(right); break;
        default: return;
    }
    ShiftQuads(first, through, shift, 0.0f);
}

bool TextLayoutState::FinishLine(int32_t first, int32_t end, float* outDy)
{
    float maxSize = 0.0f;
    for (int32_t i = first; i < end && size_t(i) < m_Sizes.size(); ++i)
        maxSize = std::max(maxSize, m_Sizes[i]);
    const float s = float(SaturatingInt(maxSize));
    const FontContents& contents = m_Font.GetContents();
    const float A = Snap(Scaled(contents.m_Ascent, s));
    const float D = Snap(Scaled(contents.m_Descent, s));
    const float H = Snap(Scaled(m_Font.GetLineSpacing(), s));
    const float dy = m_FirstLine ? A : Snap(m_Settings.lineSpacing * ((H - (A - D)) + (A - m_PreviousDescent)));
    ShiftQuads(first, end - 1, 0.0f, dy);
    m_CursorY += dy;
    *outDy = dy;
    if (m_CursorY - D > m_Settings.heightLimit)
    {
        m_Fits = false;
        if (!m_Settings.generateOutOfBounds)
        {
            m_VertexWrite = 4 * first;
            m_CursorPositions.resize_uninitialized(first);
            m_Advances.resize_uninitialized(first);
            m_Sizes.resize_uninitialized(first);
            return false;
        }
    }
    m_FirstLine = false;
    if (m_Settings.alignByGeometry)
    {
        for (int32_t i = first; i < end; ++i)
            for (int32_t k = 0; k < 4; ++k)
            {
                const float vy = m_Output[size_t(i) * 4 + k].position.y;
                m_MinY = std::min(m_MinY, vy);
                m_MaxY = std::max(m_MaxY, vy);
            }
    }
    else
    {
        m_MinY = std::min(m_MinY, m_CursorY - A);
        m_MaxY = std::max(m_MaxY, m_CursorY - D);
    }
    m_PreviousDescent = D;
    UILineInfo line;
    line.startCharIdx = m_LineStart;
    line.height = SaturatingInt(Scaled(m_Font.GetLineSpacing(), s));
    line.topY = m_CursorY - A;
    m_Lines.push_back(line);
    return true;
}

Rectf TextLayoutState::GetBounds() const
{
    Rectf bounds;
    bounds.y = Snap(m_MinY);
    bounds.height = Snap(m_MaxY) - Snap(m_MinY);
    const float w = Snap(m_MaxLineWidth);
    switch (m_Settings.alignment)
    {
        case 0:
            bounds.x = 0.0f;
            bounds.width = w;
            break;
        case 1:
            bounds.x = -Snap(m_MaxLineWidth / 2);
            bounds.width = w;
            break;
        case 2:
            bounds.x = -w;
            bounds.width = std::fabs(w);
            break;
        default:
            bounds.x = 0.0f;
            bounds.width = 0.0f;
            break;
    }
    return bounds;
}
} // namespace TextRendering
