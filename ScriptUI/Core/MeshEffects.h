#pragma once
// Mesh effects: components beside a graphic that rewrite its generated vertices before upload. A
// Shadow draws an offset, tinted copy under the graphic; an Outline four copies (one per diagonal
// direction); PositionAsUV1 copies each vertex position into the second texture coordinate, for
// shaders that need the element-local position.
//
//     Ref<Outline> outline = label->get_gameObject()->AddComponent<Outline>();
//     outline->set_shadowColor(Color(0, 0, 0, 1));
//     outline->set_shadowOffset(Vector2(2, -2));        // each component kept within ±600
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptUI/Core/MaterialModifiers.h"
#include "ScriptUI/EventSystems/UIComponentBase.h"

namespace QuellinEngine
{
struct Color32;
struct UIVertex;
} // namespace QuellinEngine

namespace QuellinEngine::UI
{
class Graphic;
class VertexHelper;

// Keeps the graphic of its object regenerating when the effect is enabled, disabled or animated.
class BaseMeshEffect : public EventSystems::UIComponentBase, public IMeshModifier
{
    SCRIPT_CLASS(BaseMeshEffect, EventSystems::UIComponentBase);

public:
    void ctor() {}
    // The graphic of the same object, fetched again while the cache is empty or destroyed.
    Ref<Graphic> get_effectGraphic();

    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;
    // The legacy form: through a vertex helper made from the mesh, written back into it.
    void ModifyMesh(Ref<Mesh> mesh) override;
    void ModifyMesh(Ref<VertexHelper> vh) override = 0;

protected:
    void MarkGraphicGeometryDirty();

private:
    friend struct scriptrt::Reflect<BaseMeshEffect>;
    Ref<Graphic> m_Graphic;
};

class Shadow : public BaseMeshEffect
{
    SCRIPT_CLASS(Shadow, BaseMeshEffect);

public:
    static constexpr float kMaxOffset = 600;

    void ctor();

    Color get_shadowColor() { return m_EffectColor; }
    void set_shadowColor(Color value);
    Vector2 get_shadowOffset() { return m_EffectDistance; }
    void set_shadowOffset(Vector2 value);
    bool get_multiplyGraphicAlpha() { return m_UseGraphicAlpha; }
    void set_multiplyGraphicAlpha(bool value);

    // Moves and recolours the entries [start, end) and appends their sources after the list.
    void AppendShadowCopies(Ref<System::Collections::Generic::List<UIVertex>> verts, Color32 color, int32_t start,
                            int32_t end, float x, float y);
    using BaseMeshEffect::ModifyMesh;
    void ModifyMesh(Ref<VertexHelper> vh) override;

private:
    friend struct scriptrt::Reflect<Shadow>;
    Color m_EffectColor;
    Vector2 m_EffectDistance;
    bool m_UseGraphicAlpha;
};

class Outline : public Shadow
{
    SCRIPT_CLASS(Outline, Shadow);

public:
    void ctor() { Shadow::ctor(); }
    using BaseMeshEffect::ModifyMesh;
    void ModifyMesh(Ref<VertexHelper> vh) override;
};

class PositionAsUV1 : public BaseMeshEffect
{
    SCRIPT_CLASS(PositionAsUV1, BaseMeshEffect);

public:
    void ctor() {}
    using BaseMeshEffect::ModifyMesh;
    // Enabled or not: the graphic asks every modifier on its object.
    void ModifyMesh(Ref<VertexHelper> vh) override;
};

// Obsolete: the vertex-list effects of older scripts; graphics never call them.
class IVertexModifier : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IVertexModifier);

public:
    virtual void ModifyVertices(Ref<System::Collections::Generic::List<UIVertex>> verts) = 0;
};

class BaseVertexEffect : public EventSystems::UIComponentBase
{
    SCRIPT_CLASS(BaseVertexEffect, EventSystems::UIComponentBase);

public:
    void ctor() {}
    virtual void ModifyVertices(Ref<System::Collections::Generic::List<UIVertex>> verts) = 0;
};
} // namespace QuellinEngine::UI
