// Beam meshes: the segment's vertex encoding at start and after a rebuild, the strip's vertices,
// indices and corner data, the material values taken or written at start, changes reaching the
// material once in the next update, the line scale, the chain of segments and the overlay's
// missing shader.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Game/Cameras/Effects/BeamLine.h"
#include "Game/Cameras/Effects/BeamLineChain.h"
#include "Game/Cameras/Effects/Tests/EffectsFixture.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/GC.h"

namespace EffectsTest
{
using Game::BeamLine;
using Game::BeamLineChain;
using Game::BeamLineStrip;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Material;
using QuellinEngine::Mesh;
using QuellinEngine::MeshFilter;
using QuellinEngine::MeshRenderer;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;
using scriptrt::Array;

class Beams : public EffectsScene
{
protected:
    static Ref<Material> NewMaterial()
    {
        // No shaders are loaded here: the default shader, from a text material (one error, once).
        static const Ref<Material> base = Material::New(System::String::FromUTF8(""));
        Ref<Material> m = Material::New(base);
        m->set_color(Color(0.5f, 0.5f, 0.5f, 1));
        m->SetFloat(Game::BeamNames::LineWidth(), 3.0f);
        return m;
    }
    // An object with a filter (no mesh), a mesh renderer with a material, and `T`.
    template<class T>
    Ref<T> Line(const char* name)
    {
        Ref<GameObject> object = Make(name);
        object->AddComponent<MeshFilter>();
        object->AddComponent<MeshRenderer>()->set_sharedMaterial(NewMaterial());
        return object->AddComponent<T>();
    }
    template<class T>
    static Ref<Material> MaterialOf(const Ref<T>& line)
    {
        return line->template GetComponent<QuellinEngine::Renderer>()->get_sharedMaterial();
    }
    template<class T>
    static Ref<Mesh> MeshOf(const Ref<T>& line)
    {
        return line->template GetComponent<MeshFilter>()->get_sharedMesh();
    }
};

TEST_F(Beams, ASegmentEncodesItsEndsAtStartAndAfterARebuild)
{
    Ref<BeamLine> beam = Line<BeamLine>("Beam");
    EXPECT_TRUE(Same(beam->endPoint, Vector3{0, 0, 100}));
    EXPECT_EQ(beam->vertexSpread, 100.0f);
    beam->UpdateLineVertices(Vector3{}, Vector3{1, 1, 1}); // no mesh yet: nothing to rebuild
    EXPECT_EQ(MeshOf(beam), nullptr);
    beam->Start();

    Ref<Mesh> mesh = MeshOf(beam);
    ASSERT_NE(mesh, nullptr);
    Ref<Array<Vector3>> v = mesh->get_vertices();
    Ref<Array<Vector3>> n = mesh->get_normals();
    ASSERT_EQ(v->get_Length(), 8);
    const Vector3 startOffsets[4] = {{1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, {-1, 0, 1}};
    const Vector3 endOffsets[4] = {{-1, 0, 1}, {-1, 0, -1}, {1, 0, -1}, {1, 0, 1}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE(Same((*v)[k], startOffsets[k])) << k;
        EXPECT_TRUE(Same((*v)[k + 4], Vector3{0, 0, 100})) << k;
        EXPECT_TRUE(Same((*n)[k], Vector3{0, 0, 100})) << k;
        EXPECT_TRUE(Same((*n)[k + 4], endOffsets[k])) << k;
    }
    const Vector2 uv[8] = {{1, 1}, {1, 0}, {0.5f, 1}, {0.5f, 0}, {0.5f, 0}, {0.5f, 1}, {0, 0}, {0, 1}};
    const Vector2 corners[8] = {{1, 1}, {1, -1}, {0, 1}, {0, -1}, {0, 1}, {0, -1}, {1, 1}, {1, -1}};
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ((*mesh->get_uv())[k], uv[k]) << k;
        EXPECT_EQ((*mesh->get_uv2())[k], corners[k]) << k;
    }
    // Six triangles that use all eight corners.
    Ref<Array<int32_t>> triangles = mesh->get_triangles();
    ASSERT_EQ(triangles->get_Length(), 18);
    EXPECT_EQ(std::set<int32_t>(triangles->begin(), triangles->end()).size(), 8u);

    beam->set_EndPoint(Vector3{0, 0, 100});
    v = mesh->get_vertices();
    n = mesh->get_normals();
    const Vector3 rebuilt[4] = {{100, 0, 200}, {100, 0, 0}, {-100, 0, 0}, {-100, 0, 200}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE(Same((*v)[k + 4], rebuilt[k])) << k;
        EXPECT_TRUE(Same((*n)[k], Vector3{0, 0, 100})) << k;
        EXPECT_TRUE(Same((*n)[k + 4], Vector3{})) << k;
    }
    EXPECT_EQ(mesh->get_triangles()->get_Length(), 18); // indices and coordinates stay
    EXPECT_EQ(MaterialOf(beam)->GetFloat(Game::BeamNames::LineSpread()), 100.0f);
}

TEST_F(Beams, StartWritesOrTakesTheMaterialValuesOnItsOwnInstance)
{
    for (bool override : {true, false})
    {
        Ref<BeamLine> beam = Line<BeamLine>("Beam");
        Ref<Material> shared = MaterialOf(beam);
        beam->overrideMaterial = override;
        beam->lineColor = Color(1, 0, 0, 1);
        beam->lineWidth = 0.25f;
        beam->get_transform()->set_localScale(Vector3{2, 4, 6});
        beam->Start();

        Ref<Material> own = MaterialOf(beam);
        EXPECT_NE(own.object(), shared.object()) << override;
        const Color expected = override ? Color(1, 0, 0, 1) : Color(0.5f, 0.5f, 0.5f, 1);
        EXPECT_EQ(own->get_color(), expected) << override;
        EXPECT_EQ(beam->lineColor, expected) << override;
        EXPECT_EQ(own->GetFloat(Game::BeamNames::LineWidth()), override ? 0.25f : 3.0f) << override;
        EXPECT_EQ(beam->lineWidth, override ? 0.25f : 3.0f) << override;
        EXPECT_FLOAT_EQ(own->GetFloat(Game::BeamNames::LineScale()), 4.0f) << override;
        EXPECT_EQ(shared->get_color(), Color(0.5f, 0.5f, 0.5f, 1)) << "the shared material is left alone";
    }
}

TEST_F(Beams, ChangesReachTheMaterialOnceInTheNextUpdate)
{
    Ref<BeamLineStrip> strip = Line<BeamLineStrip>("Strip");
    strip->linePoints = Points({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}});
    strip->Start();
    Ref<Material> m = MaterialOf(strip);
    strip->set_LineColor(Color(0, 1, 0, 1));
    strip->set_LineColor(Color(0, 0, 1, 1));
    strip->set_LineWidth(7.0f);
    EXPECT_EQ(m->get_color(), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_TRUE(strip->colorDirty);
    strip->Update();
    EXPECT_EQ(m->get_color(), Color(0, 0, 1, 1));
    EXPECT_EQ(m->GetFloat(Game::BeamNames::LineWidth()), 7.0f);
    EXPECT_FALSE(strip->colorDirty);
    EXPECT_FALSE(strip->widthDirty);
    // A change made to the material meanwhile is not overwritten without a new setting.
    m->set_color(Color(1, 1, 1, 1));
    strip->Update();
    EXPECT_EQ(m->get_color(), Color(1, 1, 1, 1));
    // A moved transform updates the line scale.
    strip->get_transform()->set_localScale(Vector3{3, 3, 3});
    strip->Update();
    EXPECT_FLOAT_EQ(m->GetFloat(Game::BeamNames::LineScale()), 3.0f);
}

TEST_F(Beams, AStripOfThreePointsAndTheRefusedShortOnes)
{
    Ref<BeamLineStrip> strip = Line<BeamLineStrip>("Strip");
    const Vector3 a{0, 0, 0}, b{1, 0, 0}, c{2, 1, 0};
    strip->UpdateLineVertices(Points({a, b, c}));
    Ref<Mesh> mesh = MeshOf(strip);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->get_vertexCount(), 10);
    Ref<Array<int32_t>> t = mesh->get_triangles();
    ASSERT_EQ(t->get_Length(), 24);
    const int32_t last[6] = {8, 7, 6, 9, 8, 7};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ((*t)[18 + k], last[k]) << k;
    EXPECT_EQ((*t)[0], 2);
    EXPECT_EQ((*t)[2], 0);

    struct Row
    {
        Vector3 position, normal, tangent;
        Vector2 uv, corner;
    };
    const Row rows[10] = {
        {a, b, b, {1, 0}, {1, -1}},   {a, b, b, {1, 1}, {1, 1}},     {a, b, b, {0.5f, 0}, {0, -1}},
        {a, b, b, {0.5f, 1}, {0, 1}}, {b, a, c, {0.5f, 0}, {0, 1}},  {b, a, c, {0.5f, 1}, {0, -1}},
        {c, b, b, {0.5f, 0}, {0, 1}}, {c, b, b, {0.5f, 1}, {0, -1}}, {c, b, b, {0, 0}, {1, 1}},
        {c, b, b, {0, 1}, {1, -1}},
    };
    for (int v = 0; v < 10; ++v)
    {
        EXPECT_TRUE(Same((*mesh->get_vertices())[v], rows[v].position)) << v;
        EXPECT_TRUE(Same((*mesh->get_normals())[v], rows[v].normal)) << v;
        const Vector4 tangent = (*mesh->get_tangents())[v];
        EXPECT_TRUE(Same(Vector3{tangent.x, tangent.y, tangent.z}, rows[v].tangent)) << v;
        EXPECT_EQ(tangent.w, 0.0f) << v;
        EXPECT_EQ((*mesh->get_uv())[v], rows[v].uv) << v;
        EXPECT_EQ((*mesh->get_uv2())[v], rows[v].corner) << v;
    }

    LogRecorder log;
    Ref<Array<Vector3>> kept = strip->get_LinePoints();
    strip->UpdateLineVertices(Points({a, b}));
    strip->UpdateLineVertices(nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "at least three points"), 2u);
    EXPECT_EQ(strip->get_LinePoints().object(), kept.object());
    EXPECT_EQ(MeshOf(strip).object(), mesh.object());
}

TEST_F(Beams, LineScaleIsTheMeanWorldScale)
{
    Ref<GameObject> parent = Make("Parent");
    parent->get_transform()->set_localScale(Vector3{2, 2, 2});
    Ref<GameObject> child = Make("Child");
    child->get_transform()->SetParent(parent->get_transform(), false);
    child->get_transform()->set_localScale(Vector3{1, 2, 3});
    EXPECT_FLOAT_EQ(BeamLine::LineScale(child->get_transform()), 4.0f);
}

TEST_F(Beams, AChainBuildsOneSegmentPerPairAndKeepsItsCount)
{
    Ref<BeamLine> prefab = Line<BeamLine>("Segment");
    prefab->overrideMaterial = true;
    Ref<BeamLineChain> chain = Make("Chain", Vector3{0, 5, 0})->AddComponent<BeamLineChain>();
    chain->segmentPrefab = prefab->get_gameObject();
    const Vector3 p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}};
    chain->chainPoints = Points({p[0], p[1], p[2], p[3]});
    chain->Build();
    ASSERT_EQ(chain->segments->get_Length(), 3);
    for (int i = 0; i < 3; ++i)
    {
        Ref<BeamLine> s = (*chain->segments)[i];
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s.object(), prefab.object());
        EXPECT_EQ(s->get_transform()->get_parent().object(), chain->get_transform().object());
        EXPECT_TRUE(Same(s->get_transform()->get_localPosition(), Vector3{}));
        EXPECT_TRUE(Same(s->startPoint, p[i]));
        EXPECT_TRUE(Same(s->endPoint, p[i + 1]));
        s->Start(); // the segments' meshes come with their start
    }

    // Two points reshape the first segment only; its stored ends stay.
    chain->SetPoints(Points({{5, 0, 0}, {6, 0, 0}}));
    Ref<Mesh> first = MeshOf((*chain->segments)[0]);
    EXPECT_TRUE(Same((*first->get_vertices())[0], Vector3{105, 0, 100}));
    EXPECT_TRUE(Same((*first->get_normals())[0], Vector3{6, 0, 0}));
    EXPECT_TRUE(Same((*chain->segments)[0]->startPoint, p[0]));
    Ref<Mesh> second = MeshOf((*chain->segments)[1]);
    EXPECT_TRUE(Same((*second->get_vertices())[4], p[2])); // still its start shape

    chain->set_Color(Color(0, 1, 1, 1));
    chain->set_Width(0.5f);
    EXPECT_EQ(chain->get_Color(), Color(0, 1, 1, 1));
    EXPECT_EQ(chain->get_Width(), 0.5f);
    for (const Ref<BeamLine>& s : *chain->segments)
        EXPECT_TRUE(s->colorDirty && s->widthDirty);
}

TEST_F(Beams, AnOverlayWithoutItsShaderReportsOnceAndDrawsNothing)
{
    Ref<Game::ScreenOverlayQuad> overlay = Make("Overlay")->AddComponent<Game::ScreenOverlayQuad>();
    LogRecorder log;
    overlay->OnPostRender();
    overlay->OnPostRender();
    EXPECT_EQ(log.Count(kLogTypeError, "Game/ScreenOverlay"), 1u);
    EXPECT_EQ(overlay->overlayMaterial, nullptr);
}
} // namespace EffectsTest
