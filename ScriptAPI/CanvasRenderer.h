#pragma once
// QuellinEngine.CanvasRenderer: how one UI element hands its mesh, colour, materials, texture and
// clipping to its canvas, and the conversions between lists of UI vertices and separate vertex
// streams that the UI library's mesh helpers use.
//
//     Ref<CanvasRenderer> r = gameObject->GetComponent<CanvasRenderer>();
//     r->SetMesh(quad);
//     r->SetMaterial(Canvas::GetDefaultCanvasMaterial(), texture);   // one slot and its texture
//     r->SetColor(Color(1, 0, 0, 1));
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/UIVertex.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine
{
class Material;
class Mesh;
class Texture;

class CanvasRenderer : public Component
{
    SCRIPT_CLASS(CanvasRenderer, Component);

public:
    template<class T>
    using ListRef = Ref<System::Collections::Generic::List<T>>;

    void SetColor(Color color);
    Color GetColor();
    void EnableRectClipping(Rect rect);
    void DisableRectClipping();
    void set_hasPopInstruction(bool value);
    int32_t get_materialCount();
    void set_materialCount(int32_t value);
    void SetMaterial(Ref<Material> material, int32_t index);
    // One slot: the material in slot 0 (at least one slot) and the texture.
    void SetMaterial(Ref<Material> material, Ref<Texture> texture);
    void set_popMaterialCount(int32_t value);
    void SetPopMaterial(Ref<Material> material, int32_t index);
    void SetTexture(Ref<Texture> texture);
    void SetAlphaTexture(Ref<Texture> texture);
    void SetMesh(Ref<Mesh> mesh);
    void Clear();
    bool get_cull();
    void set_cull(bool value);
    int32_t get_absoluteDepth();
    bool get_hasMoved();

    static void SplitUIVertexStreams(ListRef<UIVertex> verts, ListRef<Vector3> positions, ListRef<Color32> colors,
                                     ListRef<Vector2> uv0s, ListRef<Vector2> uv1s, ListRef<Vector3> normals,
                                     ListRef<Vector4> tangents, ListRef<int32_t> indices);
    static void AddUIVertexStream(ListRef<UIVertex> verts, ListRef<Vector3> positions, ListRef<Color32> colors,
                                  ListRef<Vector2> uv0s, ListRef<Vector2> uv1s, ListRef<Vector3> normals,
                                  ListRef<Vector4> tangents);
    static void CreateUIVertexStream(ListRef<UIVertex> verts, ListRef<Vector3> positions, ListRef<Color32> colors,
                                     ListRef<Vector2> uv0s, ListRef<Vector2> uv1s, ListRef<Vector3> normals,
                                     ListRef<Vector4> tangents, ListRef<int32_t> indices);
    static void SplitUIVertexStreamsInternal(Ref<System::Object> verts, Ref<System::Object> positions,
                                             Ref<System::Object> colors, Ref<System::Object> uv0s,
                                             Ref<System::Object> uv1s, Ref<System::Object> normals,
                                             Ref<System::Object> tangents);
    static void SplitIndiciesStreamsInternal(Ref<System::Object> verts, Ref<System::Object> indices);
    static void CreateUIVertexStreamInternal(Ref<System::Object> verts, Ref<System::Object> positions,
                                             Ref<System::Object> colors, Ref<System::Object> uv0s,
                                             Ref<System::Object> uv1s, Ref<System::Object> normals,
                                             Ref<System::Object> tangents, Ref<System::Object> indices);
};
} // namespace QuellinEngine
