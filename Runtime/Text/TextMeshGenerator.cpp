#include "Runtime/Text/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutState.h"

namespace TextRendering
{
namespace
{
std::vector<TextMeshGenerator*>* s_Entries = nullptr;

std::vector<TextMeshGenerator*>& Entries()
{
    if (s_Entries == nullptr)
        s_Entries = new std::vector<TextMeshGenerator*>();
    return *s_Entries;
}

void DestroyEntry(TextMeshGenerator* entry)
{
    entry->~TextMeshGenerator();
    LabeledDelete(entry, kMemFont);
}

float Round(float value)
{
    return std::floor(value + 0.5f);
}
} // namespace

MeshVertexFormat* GetTextVertexFormat()
{
    static MeshVertexFormat* const s_Format = [] {
        VertexChannelsLayout layout{};
        BuildVertexChannelsLayout(kTextVertexChannels, kDefaultChannelFormats, layout);
        return GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
    }();
    return s_Format;
}

TextMeshGenerator::TextMeshGenerator() : m_CursorPositions(kMemFont)
{
}

TextMeshGenerator::~TextMeshGenerator()
{
    if (m_Mesh != nullptr && Object::IDToPointer(m_MeshID) == m_Mesh)
        DestroyObjectChecked(m_Mesh, true);
}

void TextMeshGenerator::Generate(Font& font)
{
    const int32_t length = int32_t(m_Text.size());
    dynamic_array<UIVertex> vertices(kMemTempAlloc);
    vertices.resize_initialized(size_t(4) * length + 4, UIVertex());
    TextLayoutSettings settings;
    settings.color = m_Color;
    settings.fontSize = m_FontSize;
    settings.widthLimit = m_WidthLimit;
    settings.heightLimit = FLT_MAX;
    settings.richText = m_RichText;
    settings.style = m_Style;
    settings.scaleFactor = 1.0f;
    settings.lineSpacing = m_LineSpacing;
    settings.pixelScale = m_PixelScale;
    settings.sizeRatio = 1.0f;
    settings.alignment = m_Alignment;
    settings.tabSize = SaturatingInt(m_TabSize);
    settings.pixelSnap = m_PixelSnap;
    settings.generateOutOfBounds = false;
    settings.alignByGeometry = false;
    TextLayoutState layout(m_Text.data(), length, font, settings, vertices);
    layout.Prepare();
    layout.Layout(nullptr);
    m_Bounds = layout.GetBounds();

    if (m_Mesh == nullptr)
    {
        m_Mesh = NewMesh();
        m_Mesh->SetHideFlags(61);
        m_MeshID = m_Mesh->GetInstanceID();
    }
    const uint32_t count = uint32_t(std::min(layout.GetVerticesWritten(), 65532));
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    dynamic_array<Vector2f> uvs(kMemTempAlloc);
    positions.resize_uninitialized(count);
    colors.resize_uninitialized(count);
    uvs.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        positions[i] = vertices[i].position;
        colors[i] = vertices[i].color;
        uvs[i] = vertices[i].uv0;
    }
    m_Mesh->Clear(false);
    m_Mesh->SetVertices(positions.data(), count);
    m_Mesh->SetColors32(colors.data(), count);
    m_Mesh->SetUVs(0, &uvs.data()->x, 2, count);
    m_Mesh->SetSubMeshCount(layout.GetMaterialCount(), false);
    for (int32_t material = 0; material < layout.GetMaterialCount(); ++material)
    {
        const dynamic_array<uint16_t>& indices = layout.GetIndices(material);
        if (indices.empty())
            continue;
        // Indices of quads beyond the vertex cap are dropped with them.
        dynamic_array<uint16_t> kept(kMemTempAlloc);
        kept.reserve(indices.size());
        for (size_t t = 0; t + 2 < indices.size(); t += 3)
            if (indices[t] < count && indices[t + 1] < count && indices[t + 2] < count)
                for (size_t k = 0; k < 3; ++k)
                    kept.push_back(indices[t + k]);
        if (!kept.empty())
            m_Mesh->SetIndices16(kept.data(), uint32_t(kept.size()), material, 0, false);
    }
    m_Mesh->SetBounds(AABB(Vector3f(m_Bounds.x + m_Bounds.width / 2, m_Bounds.y + m_Bounds.height / 2, 0),
                           Vector3f(m_Bounds.width / 2, m_Bounds.height / 2, 0)));
    m_CursorPositions = layout.GetCursorPositions();
}

namespace TextMeshGeneratorCache
{
TextMeshGenerator* Get(const char16_t* text, int32_t length, Font* font, int32_t anchor, int32_t alignment,
                       bool richText, bool pixelSnap, ColorRGBA32 color, int32_t fontSize, float widthLimit,
                       float tabSize, float lineSpacing, float pixelScale, int32_t style)
{
    if (font == nullptr)
        font = GetBuiltinFont();
    if (font == nullptr)
        return nullptr;
    if (alignment == 3 && anchor >= 0 && anchor <= 8)
        alignment = anchor % 3;
    const bool dynamic = font->IsDynamic();
    const int32_t size = dynamic ? std::min(fontSize, int32_t(kFontMaxSize)) : 0;
    const int32_t effectiveStyle = dynamic ? style : 0;
    const int32_t fontID = font->GetInstanceID();
    const int32_t frame = GetGameClock().GetFrameCount();
    for (TextMeshGenerator* entry : Entries())
    {
        if (entry->m_Font != fontID)
            continue;
        if (anchor != 9 && (entry->m_Anchor != anchor || entry->m_Alignment != alignment))
            continue;
        if (entry->m_WidthLimit != widthLimit || entry->m_TabSize != tabSize || entry->m_LineSpacing != lineSpacing)
            continue;
        if (entry->m_FontSize != size || entry->m_PixelScale != pixelScale || entry->m_Style != effectiveStyle ||
            entry->m_RichText != richText || entry->m_PixelSnap != pixelSnap)
            continue;
        if (entry->m_Color.r != color.r || entry->m_Color.g != color.g || entry->m_Color.b != color.b ||
            entry->m_Color.a != color.a)
            continue;
        if (entry->m_Text.size() != size_t(std::max(length, 0)) ||
            !std::equal(entry->m_Text.begin(), entry->m_Text.end(), text))
            continue;
        entry->m_LastUsedFrame = frame;
        return entry;
    }
    if (!dynamic && (fontSize != 0 || style != 0))
        LogWarningMessage("Font size and style overrides are only supported for dynamic fonts.");
    TextMeshGenerator* entry =
        new (LabeledNew(sizeof(TextMeshGenerator), kMemFont, alignof(TextMeshGenerator), __FILE__, __LINE__))
            TextMeshGenerator();
    entry->m_Font = fontID;
    entry->m_Anchor = anchor == 9 ? 0 : anchor;
    entry->m_PixelSnap = pixelSnap;
    entry->m_WidthLimit = widthLimit;
    entry->m_Alignment = alignment;
    entry->m_LineSpacing = lineSpacing;
    entry->m_TabSize = tabSize;
    entry->m_RichText = richText;
    entry->m_FontSize = size;
    entry->m_PixelScale = pixelScale;
    entry->m_Style = effectiveStyle;
    entry->m_Color = color;
    if (length > 0)
        entry->m_Text.assign(text, text + length);
    entry->Generate(*font);
    entry->m_LastUsedFrame = frame;
    Entries().push_back(entry);
    return entry;
}

Vector2f GetTextOffset(const TextMeshGenerator& entry, const Rectf& rect)
{
    const int32_t anchor = entry.m_Anchor;
    if (anchor < 0 || anchor > 8)
        return Vector2f(0, 0);
    float x = rect.x, y = rect.y;
    if (anchor % 3 == 1)
        x = rect.x + rect.width / 2;
    else if (anchor % 3 == 2)
        x = rect.x + rect.width;
    if (anchor / 3 == 1)
        y = (rect.y + (rect.y + rect.height) - entry.m_Bounds.height) / 2;
    else if (anchor / 3 == 2)
        y = rect.y + rect.height - entry.m_Bounds.height;
    if (entry.m_PixelSnap)
    {
        x = Round(x);
        y = Round(y);
    }
    return Vector2f(x, y);
}

Vector2f GetCursorPosition(const TextMeshGenerator& entry, const Rectf& rect, int32_t index)
{
    if (index < 0)
        index = 0;
    else
        index = std::min(index, int32_t(entry.m_Text.size()));
    if (4 * int64_t(index) + 4 >= 65536)
        index = 16382;
    const Vector2f offset = GetTextOffset(entry, rect);
    if (entry.m_CursorPositions.empty())
        return offset;
    index = std::min(index, int32_t(entry.m_CursorPositions.size()) - 1);
    const Vector2f& p = entry.m_CursorPositions[index];
    return Vector2f(p.x + offset.x, p.y + offset.y);
}

int32_t GetCursorIndexAtPosition(const TextMeshGenerator& entry, const Rectf& rect, const Vector2f& point)
{
    const Vector2f offset = GetTextOffset(entry, rect);
    const float px = point.x - offset.x, py = point.y - offset.y;
    float lineHeight = 0.0f;
    if (Font* font = PPtr<Font>(entry.m_Font).Resolve())
    {
        lineHeight = font->GetLineSpacing();
        if (entry.m_FontSize != 0 && font->GetFontSize() != 0)
            lineHeight =
                lineHeight * float(std::min(entry.m_FontSize, int32_t(kFontMaxSize))) / float(font->GetFontSize());
        if (entry.m_PixelSnap)
            lineHeight = Round(lineHeight);
    }
    const dynamic_array<Vector2f>& positions = entry.m_CursorPositions;
    const int32_t count = int32_t(positions.size());
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi)
    {
        const int32_t mid = (lo + hi) / 2;
        const Vector2f& m = positions[mid];
        if (m.y <= py - lineHeight)
        {
            lo = mid + 1;
            if (!(mid < hi))
                break;
            continue;
        }
        if (m.y > py)
        {
            hi = mid - 1;
            if (!(lo < mid))
                break;
            continue;
        }
        const Vector2f& next = positions[mid + 1 < count ? mid + 1 : mid];
        const float right = (m.x + (next.y == m.y && mid + 1 < count ? next.x : 10000.0f)) / 2;
        if (right < px)
        {
            lo = mid + 1;
            if (!(mid < hi))
                break;
            continue;
        }
        const Vector2f& previous = positions[mid > 0 ? mid - 1 : 0];
        const float left = (m.x + (mid > 0 && previous.y == m.y ? previous.x : -10000.0f)) / 2;
        if (left <= px)
            return mid;
        hi = mid - 1;
        if (!(lo < mid))
            break;
    }
    return hi < 0 ? 0 : hi;
}

void CollectIdle()
{
    if (s_Entries == nullptr)
        return;
    const int32_t frame = GetGameClock().GetFrameCount();
    std::vector<TextMeshGenerator*>& entries = *s_Entries;
    for (size_t i = entries.size(); i-- > 0;)
        if (frame - entries[i]->m_LastUsedFrame > 5)
        {
            TextMeshGenerator* entry = entries[i];
            entries.erase(entries.begin() + i);
            DestroyEntry(entry);
        }
}

void Flush()
{
    if (s_Entries == nullptr)
        return;
    std::vector<TextMeshGenerator*>& entries = *s_Entries;
    while (!entries.empty())
    {
        TextMeshGenerator* entry = entries.back();
        entries.pop_back();
        DestroyEntry(entry);
    }
}

size_t GetEntryCount()
{
    return s_Entries != nullptr ? s_Entries->size() : 0;
}
} // namespace TextMeshGeneratorCache
} // namespace TextRendering
