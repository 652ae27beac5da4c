// Mesh effects: the shadow's copies (order, offset, colour and the graphic's alpha), the outline's
// four passes, the offset clamp and unchanged offsets, disabled effects, PositionAsUV1 and effects
// without a graphic.
#include <gtest/gtest.h>

#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/UIVertex.h"
#include "ScriptUI/Core/MeshEffects.h"
#include "ScriptUI/Core/Tests/GraphicTestHelpers.h"
#include "ScriptUI/Core/VertexHelper.h"

namespace UITests
{
namespace
{
namespace Q = QuellinEngine;
using Q::UI::VertexHelper;

class EffectWorld : public GraphicWorldTest
{
protected:
    template<class E>
    Ref<E> Effect(float alpha = 1)
    {
        Ref<Q::Canvas> canvas = MakeCanvas();
        graphic = Add<TestGraphic>("Panel", canvas->get_transform(), 100, 50);
        graphic->UseVertexHelper(true);
        graphic->set_color(Q::Color(1, 1, 1, alpha));
        vh = VertexHelper::New();
        return graphic->get_gameObject()->template AddComponent<E>();
    }
    // The graphic's quad, through the effect.
    using Stream = std::vector<Q::UIVertex>;
    Stream Run(const Ref<Q::UI::IMeshModifier>& effect)
    {
        graphic->OnPopulateMesh(vh);
        effect->ModifyMesh(vh);
        std::vector<Q::UIVertex> out(size_t(vh->get_vertexCount()));
        for (int32_t i = 0; i < vh->get_vertexCount(); ++i)
            vh->ReadVertex(out[size_t(i)], i);
        return out;
    }
    // The default quad's triangle stream: (0, 1, 2) and (2, 3, 0).
    static Q::Vector2 Source(int32_t i)
    {
        const Q::Vector2 corners[4] = {{-50, -25}, {-50, 25}, {50, 25}, {50, -25}};
        const int32_t index[6] = {0, 1, 2, 2, 3, 0};
        return corners[index[i % 6]];
    }

    Ref<TestGraphic> graphic;
    Ref<VertexHelper> vh;
};

class Shadow : public EffectWorld
{
};
class Outline : public EffectWorld
{
};
class PositionAsUV1 : public EffectWorld
{
};

TEST_F(Shadow, CopiesComeFirstMovedAndTintedThenTheSource)
{
    Ref<Q::UI::Shadow> shadow = Effect<Q::UI::Shadow>();
    const std::vector<Q::UIVertex> v = Run(shadow);
    ASSERT_EQ(v.size(), 12u);
    for (int32_t i = 0; i < 12; ++i)
    {
        const bool copy = i < 6;
        const Q::Vector2 at = Source(i);
        EXPECT_EQ(v[size_t(i)].position.x, at.x + (copy ? 1 : 0)) << i;
        EXPECT_EQ(v[size_t(i)].position.y, at.y + (copy ? -1 : 0)) << i;
        EXPECT_EQ(v[size_t(i)].color.a, copy ? 127 : 255) << i;
        EXPECT_EQ(v[size_t(i)].color.r, copy ? 0 : 255) << i;
    }
    Pass();
    EXPECT_EQ(Q::UI::Graphic::get_sharedWorkMesh()->get_vertexCount(), 12) << "the graphic runs its effects";
}

TEST_F(Shadow, GraphicAlphaOffsetClampAndDisabled)
{
    struct Case
    {
        bool multiply;
        uint8_t alpha;
    };
    Ref<Q::UI::Shadow> shadow = Effect<Q::UI::Shadow>(128.5f / 255);
    for (const Case c : {Case{true, 63}, Case{false, 127}})
    {
        shadow->set_multiplyGraphicAlpha(c.multiply);
        EXPECT_EQ(Run(shadow)[0].color.a, c.alpha) << c.multiply;
    }

    shadow->set_shadowOffset(Q::Vector2(1000, -2000));
    EXPECT_EQ(shadow->get_shadowOffset(), Q::Vector2(600, -600));
    Pass();
    shadow->set_shadowOffset(Q::Vector2(600, -600));
    EXPECT_FALSE(graphic->get_geometryDirty()) << "the same offset regenerates nothing";
    shadow->set_shadowOffset(Q::Vector2(2, 3));
    EXPECT_TRUE(graphic->get_geometryDirty());
    Pass();
    shadow->set_shadowColor(shadow->get_shadowColor());
    EXPECT_TRUE(graphic->get_geometryDirty()) << "colours are not compared";
    Pass();

    shadow->set_enabled(false);
    EXPECT_TRUE(graphic->get_geometryDirty()) << "disabling regenerates the graphic";
    EXPECT_EQ(Run(shadow).size(), 4u) << "a disabled shadow leaves the mesh alone";
}

TEST_F(Shadow, WithoutAGraphicNothingHappens)
{
    Ref<Q::RectTransform> rect = MakeRect("Bare");
    Ref<Q::UI::Shadow> shadow = rect->get_gameObject()->AddComponent<Q::UI::Shadow>();
    EXPECT_EQ(shadow->get_effectGraphic().object(), nullptr);
    shadow->set_enabled(false);
    shadow->set_enabled(true);
    shadow->set_shadowOffset(Q::Vector2(4, 4));
}

TEST_F(Outline, FourCopiesInOrderThenTheSource)
{
    Ref<Q::UI::Outline> outline = Effect<Q::UI::Outline>();
    outline->set_shadowOffset(Q::Vector2(2, 3));
    const std::vector<Q::UIVertex> v = Run(outline);
    ASSERT_EQ(v.size(), 30u);
    const Q::Vector2 offsets[5] = {{2, 3}, {2, -3}, {-2, 3}, {-2, -3}, {0, 0}};
    for (int32_t i = 0; i < 30; ++i)
    {
        const Q::Vector2 at = Source(i), d = offsets[i / 6];
        EXPECT_EQ(v[size_t(i)].position.x, at.x + d.x) << i;
        EXPECT_EQ(v[size_t(i)].position.y, at.y + d.y) << i;
        EXPECT_EQ(v[size_t(i)].color.a, i < 24 ? 127 : 255) << i;
    }
}

TEST_F(PositionAsUV1, WritesPositionsEvenWhenDisabled)
{
    Ref<Q::UI::PositionAsUV1> effect = Effect<Q::UI::PositionAsUV1>();
    effect->set_enabled(false);
    const std::vector<Q::UIVertex> v = Run(effect);
    ASSERT_EQ(v.size(), 4u);
    for (const Q::UIVertex& vertex : v)
    {
        EXPECT_EQ(vertex.uv1.x, vertex.position.x);
        EXPECT_EQ(vertex.uv1.y, vertex.position.y);
    }

    // The legacy form goes through the mesh and back.
    Ref<Q::Mesh> mesh = Q::Mesh::New();
    graphic->OnPopulateMesh(vh);
    vh->WriteToMesh(mesh);
    Ref<Q::UI::IMeshModifier>(effect)->ModifyMesh(mesh);
    Ref<scriptrt::Array<Q::Vector2>> uv1 = mesh->get_uv2();
    ASSERT_EQ(uv1->get_Length(), 4);
    EXPECT_EQ((*uv1)[2], Q::Vector2(50, 25));
}
} // namespace
} // namespace UITests
