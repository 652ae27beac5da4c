// The hull's looks: dents (small hits ignored, far hits touch no vertex but refresh normals and
// bounds, a limit no pile of hits passes, restoring steps that converge, collision meshes rebuilt
// with the centre of mass kept), part moves, the zoom-faded overlay's fade and event, and the
// surface variants it hides.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Game/BattleUnits/HullDeformer.h"
#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/Rigidbody.h"
#include "Game/Cameras/CameraController.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Reflect.h"

namespace UnitTest
{
using Game::HullDeformer;
using Game::ZoomFadeOverlay;
using QuellinEngine::GameObject;
using QuellinEngine::Mesh;
using QuellinEngine::MeshFilter;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using Vertices = scriptrt::Array<Vector3>;

// Records the overlay's visibility announcements ("visible(1)").
class OverlayListener : public System::Object
{
    SCRIPT_CLASS(OverlayListener, System::Object);

public:
    void Changed(bool visible) { Calls().push_back(std::string("visible(") + (visible ? "1" : "0") + ")"); }
    void ctor() {}
};

// A material without shader properties of its own: copies of one made from text (which logs once).
Ref<QuellinEngine::Material> PlainMaterial()
{
    static const Ref<QuellinEngine::Material> base = QuellinEngine::Material::New(""_s);
    return QuellinEngine::Material::New(base);
}

class HullDeformerTest : public UnitScene
{
protected:
    // A flat grid of 11 x 11 vertices, 0.2 apart, in the x-z plane around the origin, in two
    // triangles per cell, on a mesh filter of a hull object at `at` with a deformer (not started).
    Ref<HullDeformer> Hull(Vector3 at = {})
    {
        Ref<GameObject> object = Make("Hull");
        object->get_transform()->set_position(at);
        Ref<MeshFilter> filter = object->AddComponent<MeshFilter>();
        Ref<Mesh> mesh = Mesh::New();
        constexpr int n = 11;
        Ref<Vertices> v = Vertices::New(n * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                (*v)[i * n + j] = Vector3{(i - 5) * 0.2f, 0.0f, (j - 5) * 0.2f};
        Ref<scriptrt::Array<int32_t>> t = scriptrt::Array<int32_t>::New((n - 1) * (n - 1) * 6);
        int64_t k = 0;
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j + 1 < n; ++j)
            {
                const int a = i * n + j, b = a + 1, c = a + n, d = c + 1;
                for (int idx : {a, b, c, b, d, c})
                    (*t)[k++] = idx;
            }
        mesh->set_vertices(v);
        mesh->set_triangles(t);
        filter->set_sharedMesh(mesh);
        Ref<HullDeformer> deformer = object->AddComponent<HullDeformer>();
        deformer->deformMeshes->Add(filter);
        return deformer;
    }
    static Ref<Mesh> MeshOf(const Ref<HullDeformer>& d) { return d->deformMeshes->get_Item(0)->get_mesh(); }
    // The mesh's vertices copied out (plain values).
    using Points = std::vector<Vector3>;
    static Points VerticesOf(const Ref<Mesh>& mesh)
    {
        Ref<Vertices> v = mesh->get_vertices();
        return std::vector<Vector3>(v->begin(), v->end());
    }
    static Game::DamagePackage Hit(int32_t damage, Vector3 at)
    {
        Game::DamagePackage d{};
        d.damage = damage;
        d.hitPoint = at;
        return d;
    }
};

TEST_F(HullDeformerTest, SmallAndFarHitsMoveNoVertex)
{
    struct Case
    {
        int32_t damage;
        Vector3 at;
        bool refreshes; // normals and bounds recalculated
    };
    for (const Case& c : {Case{19, Vector3{0, 0, 0}, false}, Case{40, Vector3{0, 5, 0}, true}})
    {
        SCOPED_TRACE(c.damage);
        Ref<HullDeformer> hull = Hull();
        Frame(); // Start: the rest snapshot
        Ref<Mesh> mesh = MeshOf(hull);
        const std::vector<Vector3> before = VerticesOf(mesh);
        // Stale normals and bounds show whether the hit recalculated them.
        Ref<Vertices> stale = Vertices::New(int64_t(before.size()));
        for (Vector3& n : *stale)
            n = Vector3{1, 0, 0};
        mesh->set_normals(stale);
        QuellinEngine::Bounds stale_bounds{};
        stale_bounds.ctor(Vector3{9, 9, 9}, Vector3{1, 1, 1});
        mesh->set_bounds(stale_bounds);
        hull->TakeDamage(Hit(c.damage, c.at));
        const std::vector<Vector3> after = VerticesOf(mesh);
        for (size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(after[i], before[i]) << i;
        EXPECT_EQ((*mesh->get_normals())[0] == (Vector3{1, 0, 0}), !c.refreshes);
        EXPECT_EQ(mesh->get_bounds().get_center() == (Vector3{9, 9, 9}), !c.refreshes);
    }
}

TEST_F(HullDeformerTest, AHitPushesNearVerticesAlongTheForceLessWithDistance)
{
    Ref<HullDeformer> hull = Hull(Vector3{100, 0, 0});
    hull->deformNoise = 0.0f;
    hull->maxDeformation = 10.0f;
    Frame();
    hull->TakeDamage(Hit(40, Vector3{100, 0, 0})); // force (4, 4, 4)
    const std::vector<Vector3> v = VerticesOf(MeshOf(hull));
    // The centre vertex (index 60) takes the whole force, one 0.4 away takes 0.6 of it, one 1.0
    // away (the radius) none.
    EXPECT_TRUE(v[60] == (Vector3{4, 4, 4}));
    EXPECT_TRUE(v[60 + 2] == (Vector3{2.4f, 2.4f, 0.4f + 2.4f})) << v[62].x << " " << v[62].y << " " << v[62].z;
    EXPECT_TRUE(v[60 + 5] == (Vector3{0, 0, 1}));
}

TEST_F(HullDeformerTest, RepeatedHitsNeverPassTheLimitAndRestoringConverges)
{
    Ref<HullDeformer> hull = Hull();
    Frame();
    const std::vector<Vector3> rest = VerticesOf(MeshOf(hull));
    for (int i = 0; i < 30; ++i)
        hull->TakeDamage(Hit(100, Vector3{0.1f * (i % 5), 0, -0.1f * (i % 3)}));
    std::vector<Vector3> dented = VerticesOf(MeshOf(hull));
    int moved = 0;
    for (size_t i = 0; i < rest.size(); ++i)
    {
        const float distance = (dented[i] - rest[i]).get_magnitude();
        EXPECT_LE(distance, hull->maxDeformation + 1e-4f) << i;
        moved += distance > 0.1f;
    }
    EXPECT_GT(moved, 10);
    int steps = 0;
    while (!HullDeformer::RestoreMesh(MeshOf(hull), (*hull->deformRest)[0]->vertices, 0.05f, 1e-6f) && steps < 100)
        ++steps;
    EXPECT_LE(steps, 11) << "0.5 at 0.05 a step";
    const std::vector<Vector3> restored = VerticesOf(MeshOf(hull));
    for (size_t i = 0; i < rest.size(); ++i)
        ASSERT_TRUE(restored[i] == rest[i]) << i;
}

TEST_F(HullDeformerTest, TheNoiseIsTheDeformersOwnAndFollowsItsSeed)
{
    auto dents = [&](int32_t seed) {
        Ref<HullDeformer> hull = Hull();
        hull->noiseSeed = seed;
        Frame();
        QuellinEngine::Random::set_seed(5);
        const float before = QuellinEngine::Random::get_value();
        QuellinEngine::Random::set_seed(5);
        hull->TakeDamage(Hit(30, Vector3{0, 0, 0}));
        EXPECT_EQ(QuellinEngine::Random::get_value(), before) << "the engine's sequence is untouched";
        return VerticesOf(MeshOf(hull));
    };
    const std::vector<Vector3> a = dents(3), b = dents(3), c = dents(4);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(HullDeformerTest, PartsMoveTurnWithinTheirLimitsAndRestore)
{
    Ref<HullDeformer> hull = Hull();
    hull->deformNoise = 0.0f;
    Ref<GameObject> mast = Make("Mast");
    mast->get_transform()->SetParent(hull->get_transform());
    mast->get_transform()->set_localPosition(Vector3{0, 1, 0});
    hull->parts->Add(mast->get_transform());
    Frame();
    const Vector3 rest = (*hull->partPositions)[0];
    EXPECT_EQ(rest, (Vector3{0, 1, 0}));
    Ref<QuellinEngine::Transform> t = mast->get_transform();
    // A hit 0.25 below the mast: strength 0.75, so a push of 3 along (4, 4, 4) clamped to 0.5, and
    // a turn within 14 degrees per axis.
    for (int i = 0; i < 5; ++i)
        hull->DeformPart(t, rest, Vector3{0, 0.75f, 0} + t->get_localPosition() - rest, Vector3{4, 4, 4});
    EXPECT_NEAR((t->get_localPosition() - rest).get_magnitude(), 0.5f, 1e-4f);
    const Vector3 e = HullDeformer::FoldAngles(t->get_localEulerAngles());
    for (float a : {e.x, e.y, e.z})
        EXPECT_LE(std::fabs(a), 5 * 14.0f + 1e-3f);
    int steps = 0;
    while (!HullDeformer::RestorePart(t, rest, (*hull->partRotations)[0], 0.1f, 1e-3f) && steps < 100)
        ++steps;
    EXPECT_LT(steps, 100);
    EXPECT_TRUE(t->get_localPosition() == rest);
}

TEST_F(HullDeformerTest, FoldAnglesTakesOff360AboveAHalfTurn)
{
    EXPECT_EQ(HullDeformer::FoldAngles(Vector3{180, 181, 359}), (Vector3{180, -179, -1}));
    EXPECT_EQ(HullDeformer::FoldAngles(Vector3{0, 90, 270}), (Vector3{0, 90, -90}));
}

TEST_F(HullDeformerTest, CollisionMeshesComeBackFromTheirRestWithTheCentreOfMassKept)
{
    Ref<HullDeformer> hull = Hull();
    Ref<GameObject> object = hull->get_gameObject();
    Ref<QuellinEngine::Rigidbody> body = object->AddComponent<QuellinEngine::Rigidbody>();
    body->set_isKinematic(true);
    Frame();
    hull->RebuildCollisionMeshes(); // empty list: nothing happens
    body->set_centerOfMass(Vector3{0, -2, 1});
    Ref<MeshFilter> collision = hull->deformMeshes->get_Item(0);
    Ref<Mesh> original = collision->get_sharedMesh();
    hull->collisionMeshes->Add(collision);
    hull->Start(); // snapshots again, now with the collision mesh
    Ref<Vertices> moved = original->get_vertices();
    (*moved)[0] = Vector3{5, 5, 5};
    original->set_vertices(moved);
    hull->RebuildCollisionMeshes();
    Ref<Mesh> rebuilt = collision->get_sharedMesh();
    EXPECT_NE(rebuilt.get(), original.get());
    EXPECT_TRUE((*rebuilt->get_vertices())[0] == (Vector3{-1, 0, -1}));
    EXPECT_EQ(rebuilt->get_triangles()->get_Length(), original->get_triangles()->get_Length());
    EXPECT_TRUE(body->get_centerOfMass() == (Vector3{0, -2, 1}));
}

// ---- The overlay ----

class ZoomFadeOverlayTest : public UnitScene
{
protected:
    void SetUp() override
    {
        UnitScene::SetUp();
        listener = OverlayListener::New();
        ZoomFadeOverlay::add_FullyVisibleChanged(scriptrt::Bind<&OverlayListener::Changed>(listener.get()));
    }
    void TearDown() override
    {
        ZoomFadeOverlay::remove_FullyVisibleChanged(scriptrt::Bind<&OverlayListener::Changed>(listener.get()));
        listener = nullptr;
        UnitScene::TearDown();
    }
    Ref<ZoomFadeOverlay> Overlay(float range = 500.0f)
    {
        Ref<GameObject> object = Make("Overlay");
        object->AddComponent<QuellinEngine::MeshRenderer>();
        Ref<ZoomFadeOverlay> overlay = object->AddComponent<ZoomFadeOverlay>();
        overlay->overlayMaterial = PlainMaterial();
        overlay->overlayMaterial->set_color(QuellinEngine::Color(0.2f, 0.4f, 0.6f, 0.5f));
        overlay->fadeRange = range;
        Frame();
        return overlay;
    }
    static inline Ref<OverlayListener> listener;
};

TEST_F(ZoomFadeOverlayTest, FadesInAndAnnouncesFullVisibilityOnceEachWay)
{
    struct Step
    {
        float zoom;
        bool enabled;
        float alpha;
        const char* event; // "" for none
    };
    const Step steps[] = {
        {1000, false, 0.0f, ""},           {2500, true, 0.0f, ""},           {2750, true, 0.5f, ""},
        {3000, true, 1.0f, "visible(1)"},  {-3500, true, 1.0f, ""},          {2999, true, 0.998f, "visible(0)"},
        {-3000, true, 1.0f, "visible(1)"}, {100, false, 0.0f, "visible(0)"},
    };
    Ref<ZoomFadeOverlay> overlay = Overlay();
    Ref<QuellinEngine::Renderer> renderer = overlay->GetComponent<QuellinEngine::Renderer>();
    EXPECT_FALSE(renderer->get_enabled()) << "hidden at start";
    TakeCalls();
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.zoom);
        overlay->OnCameraZoom(0.5f, s.zoom);
        EXPECT_EQ(renderer->get_enabled(), s.enabled);
        const QuellinEngine::Color c = overlay->overlayMaterial->get_color();
        EXPECT_NEAR(c.a, s.alpha, 1e-3f);
        EXPECT_FLOAT_EQ(c.r, 0.2f);
        EXPECT_EQ(TakeCalls(),
                  std::string(s.event).empty() ? std::vector<std::string>{} : std::vector<std::string>{s.event});
    }
}

TEST_F(ZoomFadeOverlayTest, ANonPositiveRangeIsAStepAndTheCameraEventReachesIt)
{
    Ref<ZoomFadeOverlay> overlay = Overlay(0.0f);
    TakeCalls();
    overlay->OnCameraZoom(0, 2499);
    EXPECT_EQ(overlay->overlayMaterial->get_color().a, 0.0f);
    // Raised through the camera's zoom event, as the battle camera does.
    Game::CameraController::Events().CameraEvent->Invoke(0.5f, 2500.0f);
    EXPECT_EQ(overlay->overlayMaterial->get_color().a, 1.0f);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"visible(1)"});
    overlay->get_gameObject()->SetActive(false); // unsubscribes
    EXPECT_TRUE(Game::CameraController::Events().CameraEvent == nullptr);
}

TEST_F(ZoomFadeOverlayTest, SurfaceVariantsFollowTheSettingAndHideBehindTheOverlay)
{
    for (int32_t setting : {0, 1})
    {
        SCOPED_TRACE(setting);
        state->secondOption = setting;
        Ref<GameObject> a = Make("SurfaceA"), b = Make("SurfaceB");
        for (const Ref<GameObject>& v : {a, b})
            v->AddComponent<QuellinEngine::MeshRenderer>()->set_sharedMaterial(PlainMaterial());
        Ref<GameObject> object = Make("Surfaces");
        object->SetActive(false);
        Ref<Game::SurfaceVariantSelector> selector = object->AddComponent<Game::SurfaceVariantSelector>();
        selector->variantA = a;
        selector->variantB = b;
        object->SetActive(true);
        Frame();
        Ref<GameObject> shown = setting == 1 ? b : a, hidden = setting == 1 ? a : b;
        EXPECT_EQ(selector->activeSurface.get(), shown.get());
        EXPECT_TRUE(shown->get_activeSelf());
        EXPECT_FALSE(hidden->get_activeSelf());
        Ref<QuellinEngine::Material> m = shown->GetComponent<QuellinEngine::Renderer>()->get_sharedMaterial();
        if (m->HasProperty(Game::SurfaceVariantSelector::FloatProperty()))
        {
            EXPECT_FLOAT_EQ(m->GetFloat(Game::SurfaceVariantSelector::FloatProperty()), 0.005f);
        }
        Ref<ZoomFadeOverlay> overlay = Overlay();
        overlay->OnCameraZoom(0, 3000);
        EXPECT_FALSE(shown->get_activeSelf());
        overlay->OnCameraZoom(0, 2000);
        EXPECT_TRUE(shown->get_activeSelf());
        object->SetActive(false);
        overlay->get_gameObject()->SetActive(false);
    }
    state->secondOption = 0;
}

TEST_F(ZoomFadeOverlayTest, CycleVariantShowsTheNextObjectAloneAndWraps)
{
    Ref<GameObject> object = Make("Surfaces");
    Ref<Game::SurfaceVariantSelector> selector = object->AddComponent<Game::SurfaceVariantSelector>();
    scriptrt::vector<Ref<GameObject>> looks = {Make("Look0"), Make("Look1"), Make("Look2")};
    for (const Ref<GameObject>& o : looks)
        selector->cycleObjects->Add(o);
    for (int32_t expected : {1, 2, 0, 1})
    {
        EXPECT_EQ(selector->CycleVariant()->ToUTF8(), "False") << "no fog pass on a camera here";
        EXPECT_EQ(selector->cycleIndex, expected);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(looks[i]->get_activeSelf(), i == expected);
    }
}
} // namespace UnitTest

SCRIPT_REFLECT(UnitTest::OverlayListener, "UnitTest", SCRIPT_METHOD(Changed), SCRIPT_METHOD(ctor));
