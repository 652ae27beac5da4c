#pragma once
// The text mesh generator cache: text meshes, GUI texts and the immediate-mode GUI draw the same
// strings frame after frame, so each distinct layout input gets one TextMeshGenerator owning a
// ready Mesh (quads in layout space, y down), its bounds and its cursor positions. A matching get
// reuses the entry; entries unused for more than 5 frames are destroyed by the per-frame
// collection; font texture rebuilds and scene loads flush everything.
//
//     TextMeshGenerator* entry = TextMeshGeneratorCache::Get(text, font, anchor, alignment, ...);
//     Vector2f pen = TextMeshGeneratorCache::GetCursorPosition(*entry, rect, 3);
//     // later, once per frame:
//     TextMeshGeneratorCache::CollectIdle();
//
// Entries stay valid until the next collection or flush. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

class Mesh;
class MeshVertexFormat;

namespace TextRendering
{
class Font;

// The text vertex format: position, colour and uv0 (the default channel formats), registered with
// the mesh vertex formats on first use; GUI texts and the immediate-mode GUI draw entry meshes
// with it.
constexpr uint32_t kTextVertexChannels = 13;
MeshVertexFormat* GetTextVertexFormat();

class TextMeshGenerator
{
public:
    TextMeshGenerator();
    // Destroys the mesh through the object model, unless it is gone already (shut-down frees
    // every object before the cache empties).
    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    Mesh* GetMesh() const { return m_Mesh; }
    const Rectf& GetBounds() const { return m_Bounds; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    int32_t GetLastUsedFrame() const { return m_LastUsedFrame; }
    int32_t GetAnchor() const { return m_Anchor; }
    int32_t GetAlignment() const { return m_Alignment; }
    int32_t GetFontSize() const { return m_FontSize; }
    int32_t GetStyle() const { return m_Style; }

    Mesh* m_Mesh = nullptr;
    int32_t m_MeshID = 0;
    int32_t m_Font = 0;
    Rectf m_Bounds{0, 0, 0, 0};
    int32_t m_Anchor = 0;
    bool m_PixelSnap = false;
    float m_WidthLimit = 0.0f;
    int32_t m_Alignment = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_RichText = false;
    int32_t m_FontSize = 0;
    float m_PixelScale = 1.0f;
    int32_t m_Style = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    std::vector<char16_t> m_Text;
    dynamic_array<Vector2f> m_CursorPositions;
    int32_t m_LastUsedFrame = 0;

    // Lays the entry's text out and builds its mesh.
    void Generate(Font& font);
};

namespace TextMeshGeneratorCache
{
// A null font means the built-in font; null when there is none.
TextMeshGenerator* Get(const char16_t* text, int32_t length, Font* font, int32_t anchor, int32_t alignment,
                       bool richText, bool pixelSnap, ColorRGBA32 color, int32_t fontSize, float widthLimit,
                       float tabSize, float lineSpacing, float pixelScale, int32_t style);
// Where the mesh's origin goes inside `rect` (y down) for the entry's anchor.
Vector2f GetTextOffset(const TextMeshGenerator& entry, const Rectf& rect);
Vector2f GetCursorPosition(const TextMeshGenerator& entry, const Rectf& rect, int32_t index);
int32_t GetCursorIndexAtPosition(const TextMeshGenerator& entry, const Rectf& rect, const Vector2f& point);
// Destroys entries unused for more than 5 frames (the per-frame text hook).
void CollectIdle();
void Flush();
size_t GetEntryCount();
} // namespace TextMeshGeneratorCache
} // namespace TextRendering
