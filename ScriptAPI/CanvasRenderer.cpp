#include "ScriptAPI/CanvasRenderer.h"

#include <algorithm>

#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Texture.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void CanvasRenderer::SetColor(Color color)
{
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::INTERNAL_CALL_SetColor(QuellinEngine.CanvasRenderer,"
                 "QuellinEngine.Color&)",
                 void(CanvasRenderer*, Color*))
    (this, &color);
}
Color CanvasRenderer::GetColor()
{
    Color value{};
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::INTERNAL_CALL_GetColor(QuellinEngine.CanvasRenderer,"
                 "QuellinEngine.Color&)",
                 void(CanvasRenderer*, Color*))
    (this, &value);
    return value;
}
void CanvasRenderer::EnableRectClipping(Rect rect)
{
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping(QuellinEngine.CanvasRenderer,"
                 "QuellinEngine.Rect&)",
                 void(CanvasRenderer*, Rect*))
    (this, &rect);
}
void CanvasRenderer::DisableRectClipping()
{
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::DisableRectClipping()", void(CanvasRenderer*))(this);
}
void CanvasRenderer::set_hasPopInstruction(bool value)
{
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)", void(CanvasRenderer*, bool))
    (this, value);
}
int32_t CanvasRenderer::get_materialCount()
{
    return SCRIPT_ICALL("QuellinEngine.CanvasRenderer::get_materialCount()", int32_t(CanvasRenderer*))(this);
}
void CanvasRenderer::set_materialCount(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::set_materialCount(System.Int32)", void(CanvasRenderer*, int32_t))
    (this, value);
}
void CanvasRenderer::SetMaterial(Ref<Material> material, int32_t index)
{
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::SetMaterial(QuellinEngine.Material,System.Int32)",
                 void(CanvasRenderer*, Material*, int32_t))
    (this, material.get(), index);
}
void CanvasRenderer::SetMaterial(Ref<Material> material, Ref<Texture> texture)
{
    set_materialCount(std::max(1, get_materialCount()));
    SetMaterial(material, 0);
    SetTexture(texture);
}
void CanvasRenderer::set_popMaterialCount(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::set_popMaterialCount(System.Int32)", void(CanvasRenderer*, int32_t))
    (this, value);
}
void CanvasRenderer::SetPopMaterial(Ref<Material> material, int32_t index)
{
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::SetPopMaterial(QuellinEngine.Material,System.Int32)",
                 void(CanvasRenderer*, Material*, int32_t))
    (this, material.get(), index);
}
void CanvasRenderer::SetTexture(Ref<Texture> texture)
{
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::SetTexture(QuellinEngine.Texture)", void(CanvasRenderer*, Texture*))
    (this, texture.get());
}
void CanvasRenderer::SetAlphaTexture(Ref<Texture> texture)
{
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::SetAlphaTexture(QuellinEngine.Texture)",
                 void(CanvasRenderer*, Texture*))
    (this, texture.get());
}
void CanvasRenderer::SetMesh(Ref<Mesh> mesh)
{
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::SetMesh(QuellinEngine.Mesh)", void(CanvasRenderer*, Mesh*))
    (this, mesh.get());
}
void CanvasRenderer::Clear()
{
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::Clear()", void(CanvasRenderer*))(this);
}
bool CanvasRenderer::get_cull()
{
    return SCRIPT_ICALL("QuellinEngine.CanvasRenderer::get_cull()", bool(CanvasRenderer*))(this);
}
void CanvasRenderer::set_cull(bool value)
{
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::set_cull(System.Boolean)", void(CanvasRenderer*, bool))(this, value);
}
int32_t CanvasRenderer::get_absoluteDepth()
{
    return SCRIPT_ICALL("QuellinEngine.CanvasRenderer::get_absoluteDepth()", int32_t(CanvasRenderer*))(this);
}
bool CanvasRenderer::get_hasMoved()
{
    return SCRIPT_ICALL("QuellinEngine.CanvasRenderer::get_hasMoved()", bool(CanvasRenderer*))(this);
}

void CanvasRenderer::SplitUIVertexStreams(ListRef<UIVertex> verts, ListRef<Vector3> positions, ListRef<Color32> colors,
                                          ListRef<Vector2> uv0s, ListRef<Vector2> uv1s, ListRef<Vector3> normals,
                                          ListRef<Vector4> tangents, ListRef<int32_t> indices)
{
    SplitUIVertexStreamsInternal(verts, positions, colors, uv0s, uv1s, normals, tangents);
    SplitIndiciesStreamsInternal(verts, indices);
}
void CanvasRenderer::AddUIVertexStream(ListRef<UIVertex> verts, ListRef<Vector3> positions, ListRef<Color32> colors,
                                       ListRef<Vector2> uv0s, ListRef<Vector2> uv1s, ListRef<Vector3> normals,
                                       ListRef<Vector4> tangents)
{
    SplitUIVertexStreamsInternal(verts, positions, colors, uv0s, uv1s, normals, tangents);
}
void CanvasRenderer::CreateUIVertexStream(ListRef<UIVertex> verts, ListRef<Vector3> positions, ListRef<Color32> colors,
                                          ListRef<Vector2> uv0s, ListRef<Vector2> uv1s, ListRef<Vector3> normals,
                                          ListRef<Vector4> tangents, ListRef<int32_t> indices)
{
    CreateUIVertexStreamInternal(verts, positions, colors, uv0s, uv1s, normals, tangents, indices);
}
void CanvasRenderer::SplitUIVertexStreamsInternal(Ref<System::Object> verts, Ref<System::Object> positions,
                                                  Ref<System::Object> colors, Ref<System::Object> uv0s,
                                                  Ref<System::Object> uv1s, Ref<System::Object> normals,
                                                  Ref<System::Object> tangents)
{
    using O = System::Object*;
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,"
                 "System.Object,System.Object,System.Object,System.Object,System.Object)",
                 void(O, O, O, O, O, O, O))
    (verts.object(), positions.object(), colors.object(), uv0s.object(), uv1s.object(), normals.object(),
     tangents.get());
}
void CanvasRenderer::SplitIndiciesStreamsInternal(Ref<System::Object> verts, Ref<System::Object> indices)
{
    using O = System::Object*;
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::SplitIndiciesStreamsInternal(System.Object,System.Object)", void(O, O))
    (verts.object(), indices.get());
}
void CanvasRenderer::CreateUIVertexStreamInternal(Ref<System::Object> verts, Ref<System::Object> positions,
                                                  Ref<System::Object> colors, Ref<System::Object> uv0s,
                                                  Ref<System::Object> uv1s, Ref<System::Object> normals,
                                                  Ref<System::Object> tangents, Ref<System::Object> indices)
{
    using O = System::Object*;
    SCRIPT_ICALL("QuellinEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,"
                 "System.Object,System.Object,System.Object,System.Object,System.Object,System.Object)",
                 void(O, O, O, O, O, O, O, O))
    (verts.object(), positions.object(), colors.object(), uv0s.object(), uv1s.object(), normals.object(),
     tangents.object(), indices.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::CanvasRenderer, "QuellinEngine", SCRIPT_METHOD(SetColor), SCRIPT_METHOD(GetColor),
               SCRIPT_METHOD(EnableRectClipping), SCRIPT_METHOD(DisableRectClipping),
               SCRIPT_PROPERTY(hasPopInstruction), SCRIPT_PROPERTY(materialCount),
               SCRIPT_METHOD_SIG(SetMaterial, void(scriptrt::Ref<QuellinEngine::Material>, int32_t)),
               SCRIPT_METHOD_SIG(SetMaterial,
                                 void(scriptrt::Ref<QuellinEngine::Material>, scriptrt::Ref<QuellinEngine::Texture>)),
               SCRIPT_PROPERTY(popMaterialCount), SCRIPT_METHOD(SetPopMaterial), SCRIPT_METHOD(SetTexture),
               SCRIPT_METHOD(SetAlphaTexture), SCRIPT_METHOD(SetMesh), SCRIPT_METHOD(Clear), SCRIPT_PROPERTY(cull),
               SCRIPT_PROPERTY(absoluteDepth), SCRIPT_PROPERTY(hasMoved), SCRIPT_METHOD(SplitUIVertexStreams),
               SCRIPT_METHOD(AddUIVertexStream), SCRIPT_METHOD(CreateUIVertexStream),
               SCRIPT_METHOD(SplitUIVertexStreamsInternal), SCRIPT_METHOD(SplitIndiciesStreamsInternal),
               SCRIPT_METHOD(CreateUIVertexStreamInternal));
