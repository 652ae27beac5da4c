#include "ScriptUI/Core/MeshEffects.h"

#include "ScriptAPI/Color32.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/UIVertex.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/RecyclePool.h"
#include "ScriptUI/Core/VertexHelper.h"
#include "scriptrt/Attributes.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
namespace
{
using VertexList = System::Collections::Generic::List<UIVertex>;

// A list from the shared pool, given back when it goes out of scope.
struct PooledVertices
{
    PooledVertices() : list(SharedListPool<UIVertex>::Acquire()) {}
    ~PooledVertices() { SharedListPool<UIVertex>::Recycle(list); }
    PooledVertices(const PooledVertices&) = delete;
    PooledVertices& operator=(const PooledVertices&) = delete;
    Ref<VertexList> list;
};
} // namespace

Ref<Graphic> BaseMeshEffect::get_effectGraphic()
{
    if (m_Graphic.object() == nullptr || !QuellinEngine::Object::ScriptIsAlive(m_Graphic.get()))
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void BaseMeshEffect::MarkGraphicGeometryDirty()
{
    Ref<Graphic> graphic = get_effectGraphic();
    if (graphic.object() != nullptr && QuellinEngine::Object::ScriptIsAlive(graphic.get()))
        graphic->MarkGeometryDirty();
}

void BaseMeshEffect::OnEnable()
{
    MarkGraphicGeometryDirty();
}

void BaseMeshEffect::OnDisable()
{
    MarkGraphicGeometryDirty();
}

void BaseMeshEffect::OnDidApplyAnimationProperties()
{
    MarkGraphicGeometryDirty();
}

void BaseMeshEffect::ModifyMesh(Ref<Mesh> mesh)
{
    Ref<VertexHelper> vh = VertexHelper::New(mesh);
    try
    {
        ModifyMesh(vh);
        vh->WriteToMesh(mesh);
    }
    catch (...)
    {
        vh->ReleaseLists();
        throw;
    }
    vh->ReleaseLists();
}

void Shadow::ctor()
{
    m_EffectColor = Color(0, 0, 0, 0.5f);
    m_EffectDistance = Vector2(1, -1);
    m_UseGraphicAlpha = true;
    BaseMeshEffect::ctor();
}

void Shadow::set_shadowColor(Color value)
{
    m_EffectColor = value;
    MarkGraphicGeometryDirty();
}

void Shadow::set_shadowOffset(Vector2 value)
{
    value.x = value.x > kMaxOffset ? kMaxOffset : (value.x < -kMaxOffset ? -kMaxOffset : value.x);
    value.y = value.y > kMaxOffset ? kMaxOffset : (value.y < -kMaxOffset ? -kMaxOffset : value.y);
    if (m_EffectDistance == value)
        return;
    m_EffectDistance = value;
    MarkGraphicGeometryDirty();
}

void Shadow::set_multiplyGraphicAlpha(bool value)
{
    m_UseGraphicAlpha = value;
    MarkGraphicGeometryDirty();
}

void Shadow::AppendShadowCopies(Ref<VertexList> verts, Color32 color, int32_t start, int32_t end, float x, float y)
{
    // The list grows as the copies are added. (Raising its capacity up front would save the
    // reallocations, but the script runtime's List.set_Capacity drops the items it holds.)
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex v = (*verts)[i];
        verts->Add(v);
        v.position.x += x;
        v.position.y += y;
        Color32 c = color;
        if (m_UseGraphicAlpha)
            c.a = uint8_t(int32_t(c.a) * int32_t((*verts)[i].color.a) / 255);
        v.color = c;
        (*verts)[i] = v;
    }
}

void Shadow::ModifyMesh(Ref<VertexHelper> vh)
{
    if (!IsActive())
        return;
    PooledVertices pooled;
    vh->ReadTriangleStream(pooled.list);
    AppendShadowCopies(pooled.list, Color32(m_EffectColor), 0, pooled.list->get_Count(), m_EffectDistance.x,
                       m_EffectDistance.y);
    vh->Reset();
    vh->AppendTriangleStream(pooled.list);
}

void Outline::ModifyMesh(Ref<VertexHelper> vh)
{
    if (!IsActive())
        return;
    PooledVertices pooled;
    Ref<VertexList> verts = pooled.list;
    vh->ReadTriangleStream(verts);
    const int32_t n = verts->get_Count();
    const Color32 color(get_shadowColor());
    const Vector2 d = get_shadowOffset();
    AppendShadowCopies(verts, color, 0, n, d.x, d.y);
    AppendShadowCopies(verts, color, n, 2 * n, d.x, -d.y);
    AppendShadowCopies(verts, color, 2 * n, 3 * n, -d.x, d.y);
    AppendShadowCopies(verts, color, 3 * n, 4 * n, -d.x, -d.y);
    vh->Reset();
    vh->AppendTriangleStream(verts);
}

void PositionAsUV1::ModifyMesh(Ref<VertexHelper> vh)
{
    UIVertex v;
    for (int32_t i = 0; i < vh->get_vertexCount(); ++i)
    {
        vh->ReadVertex(v, i);
        v.uv1 = Vector2(v.position.x, v.position.y);
        vh->WriteVertex(v, i);
    }
}
} // namespace QuellinEngine::UI

#define UI_EFFECT_FIELD(name) SCRIPT_PRIVATE_FIELD(name, SCRIPT_ATTR(QuellinEngine::SerializeField))
SCRIPT_REFLECT(QuellinEngine::UI::BaseMeshEffect, "QuellinEngine.UI", SCRIPT_PRIVATE_FIELD(m_Graphic),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::IMeshModifier), SCRIPT_PROPERTY(effectGraphic),
               SCRIPT_METHOD_SIG(ModifyMesh, void(scriptrt::Ref<QuellinEngine::Mesh>),
                                 SCRIPT_ATTR(System::ObsoleteAttribute,
                                             "use IMeshModifier.ModifyMesh (VertexHelper verts) instead"_s)),
               SCRIPT_METHOD_SIG(ModifyMesh, void(scriptrt::Ref<QuellinEngine::UI::VertexHelper>)));
SCRIPT_REFLECT(QuellinEngine::UI::Shadow, "QuellinEngine.UI", UI_EFFECT_FIELD(m_EffectColor),
               UI_EFFECT_FIELD(m_EffectDistance), UI_EFFECT_FIELD(m_UseGraphicAlpha), SCRIPT_PROPERTY(shadowColor),
               SCRIPT_PROPERTY(shadowOffset), SCRIPT_PROPERTY(multiplyGraphicAlpha), SCRIPT_METHOD(AppendShadowCopies),
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Effects/Shadow"_s, 14));
SCRIPT_REFLECT(QuellinEngine::UI::Outline, "QuellinEngine.UI",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Effects/Outline"_s, 15));
SCRIPT_REFLECT(QuellinEngine::UI::PositionAsUV1, "QuellinEngine.UI",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Effects/Position As UV1"_s, 16));
SCRIPT_REFLECT(QuellinEngine::UI::IVertexModifier, "QuellinEngine.UI",
               SCRIPT_METHOD(ModifyVertices,
                             SCRIPT_ATTR(System::ObsoleteAttribute,
                                         "use IMeshModifier.ModifyMesh (VertexHelper verts)  instead"_s, true)),
               SCRIPT_ATTR(System::ObsoleteAttribute, "Use IMeshModifier instead"_s, true));
SCRIPT_REFLECT(QuellinEngine::UI::BaseVertexEffect, "QuellinEngine.UI",
               SCRIPT_METHOD(ModifyVertices,
                             SCRIPT_ATTR(System::ObsoleteAttribute, "Use BaseMeshEffect.ModifyMeshes instead"_s, true)),
               SCRIPT_ATTR(System::ObsoleteAttribute, "Use BaseMeshEffect instead"_s, true));
