// Graphic: dirty marking and its listeners, the rebuild with culling, both upload paths, the
// default quad, the vertex limit, the raycast filter walk, cross-fades on the renderer; and the
// canvas graphic registry that lists graphics under their canvas.
#include <gtest/gtest.h>

#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptUI/Core/CanvasGraphicRegistry.h"
#include "ScriptUI/Core/UIObjectUtility.h"
#include "ScriptUI/Core/Tests/GraphicTestHelpers.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Delegate.h"

namespace UITests
{
// A layout-queue element that resizes its rect while the layout stages run.
class ResizeInLayout : public System::Object, public QuellinEngine::UI::ICanvasRebuildable
{
    SCRIPT_CLASS(ResizeInLayout, System::Object);

public:
    Ref<QuellinEngine::RectTransform> target;
    void Rebuild(QuellinEngine::UI::CanvasRebuildStage stage) override
    {
        if (stage == QuellinEngine::UI::CanvasRebuildStage::LayoutMain)
            target->set_sizeDelta(QuellinEngine::Vector2{60, 30});
    }
    Ref<QuellinEngine::Transform> get_transform() override { return target; }
    void LayoutRebuildDone() override {}
    void GraphicRebuildDone() override {}
    bool WasDestroyed() override { return false; }
};
} // namespace UITests

SCRIPT_REFLECT(UITests::ResizeInLayout, "UITests", SCRIPT_FIELD(target),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::ICanvasRebuildable));

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;

// Dirty listeners append here (a global: the listeners outlive each test body).
std::string g_Fired;

class GraphicTest : public GraphicWorldTest
{
};

TEST_F(GraphicTest, PropertyChangesMarkOnlyWhatChanged)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<TestGraphic> g = Add<TestGraphic>("G", canvas->get_transform());
    Pass();
    ASSERT_EQ(g->geometryUploads, 1);
    ASSERT_EQ(g->materialUploads, 1);
    Ref<Material> custom = Material::New(Canvas::GetDefaultCanvasMaterial());
    struct Case
    {
        const char* what;
        std::function<void()> change;
        int geometry, material;
    };
    const Case cases[] = {
        {"same colour", [&] { g->set_color(Color(1, 1, 1, 1)); }, 0, 0},
        {"alpha only", [&] { g->set_color(Color(1, 1, 1, 0.5f)); }, 1, 0},
        {"raycast switch", [&] { g->set_receivesRaycasts(false); }, 0, 0},
        {"material set", [&] { g->set_material(custom); }, 0, 1},
        {"same material", [&] { g->set_material(custom); }, 0, 0},
        {"material cleared", [&] { g->set_material(nullptr); }, 0, 1},
    };
    for (const Case& c : cases)
    {
        const int geometry = g->geometryUploads, material = g->materialUploads;
        c.change();
        Pass();
        EXPECT_EQ(g->geometryUploads - geometry, c.geometry) << c.what;
        EXPECT_EQ(g->materialUploads - material, c.material) << c.what;
    }
    EXPECT_EQ(g->get_material(), Canvas::GetDefaultCanvasMaterial());
}

TEST_F(GraphicTest, DisabledGraphicSetsNoFlagsAndListenersFireInOrder)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<TestGraphic> g = Add<TestGraphic>("G", canvas->get_transform());
    Pass();
    g_Fired.clear();
    Ref<Events::EventAction> layout(scriptrt::Lambda([] { g_Fired += "L"; }));
    Ref<Events::EventAction> geometry(scriptrt::Lambda([] { g_Fired += "G"; }));
    Ref<Events::EventAction> material(scriptrt::Lambda([] { g_Fired += "M"; }));
    g->AddLayoutDirtyListener(layout);
    g->AddGeometryDirtyListener(geometry);
    g->AddMaterialDirtyListener(material);
    g->RemoveMaterialDirtyListener(layout); // not registered there: nothing changes
    g->MarkAllDirty();
    EXPECT_EQ(g_Fired, "LGM");
    Pass();

    g->set_enabled(false);
    g_Fired.clear();
    g->MarkAllDirty();
    EXPECT_EQ(g_Fired, "");
    EXPECT_FALSE(g->get_geometryDirty());
    EXPECT_FALSE(g->get_materialDirty());

    g->set_enabled(true); // everything dirty again
    EXPECT_EQ(g_Fired, "LGM");
    g->RemoveGeometryDirtyListener(geometry);
    g_Fired.clear();
    g->set_color(Color(0, 0, 0, 1));
    EXPECT_EQ(g_Fired, "");
}

TEST_F(GraphicTest, ResizeOutsideLayoutMarksGeometryAndLayout)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<TestGraphic> g = Add<TestGraphic>("G", canvas->get_transform());
    Pass();
    g_Fired.clear();
    g->AddLayoutDirtyListener(Ref<Events::EventAction>(scriptrt::Lambda([] { g_Fired += "L"; })));
    g->AddGeometryDirtyListener(Ref<Events::EventAction>(scriptrt::Lambda([] { g_Fired += "G"; })));
    g->get_rectTransform()->set_sizeDelta(Vector2{80, 40});
    EXPECT_EQ(g_Fired, "GL");
}

TEST_F(GraphicTest, ResizeDuringLayoutMarksGeometryOnly)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<TestGraphic> g = Add<TestGraphic>("G", canvas->get_transform());
    Pass();
    g_Fired.clear();
    g->AddLayoutDirtyListener(Ref<Events::EventAction>(scriptrt::Lambda([] { g_Fired += "L"; })));
    g->AddGeometryDirtyListener(Ref<Events::EventAction>(scriptrt::Lambda([] { g_Fired += "G"; })));
    Ref<ResizeInLayout> resize = scriptrt::Make<ResizeInLayout>();
    resize->target = g->get_rectTransform();
    CanvasRebuildRegistry::QueueForLayoutRebuild(Ref<ICanvasRebuildable>(resize));
    Pass();
    EXPECT_EQ(g_Fired, "G");
    EXPECT_EQ(g->geometryUploads, 2) << "rebuilt in the same pass, after layout";
}

TEST_F(GraphicTest, CulledGraphicSkipsItsUploadAndStaysDirty)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<TestGraphic> g = Add<TestGraphic>("G", canvas->get_transform());
    Pass();
    g->get_canvasRenderer()->set_cull(true);
    g->set_color(Color(0, 1, 0, 1));
    Pass();
    EXPECT_EQ(g->geometryUploads, 1);
    EXPECT_TRUE(g->get_geometryDirty());
    g->get_canvasRenderer()->set_cull(false);
    g->MarkGeometryDirty();
    Pass();
    EXPECT_EQ(g->geometryUploads, 2);
    EXPECT_FALSE(g->get_geometryDirty());
}

TEST_F(GraphicTest, DefaultQuadOfA100By50RectOnBothPaths)
{
    Ref<Canvas> canvas = MakeCanvas();
    for (bool helperPath : {true, false})
    {
        Ref<TestGraphic> g = Add<TestGraphic>("Quad", canvas->get_transform(), 100, 50);
        g->UseVertexHelper(helperPath);
        g->get_rectTransform()->set_pivot(Vector2{0, 0});
        g->set_color(Color(1, 0.5f, 2, -1)); // clamped into the 32-bit colour
        Pass();
        Ref<Mesh> mesh = Graphic::get_sharedWorkMesh();
        EXPECT_EQ(UIObjectUtility::GetHideFlags(mesh), 61);
        Ref<scriptrt::Array<Vector3>> v = mesh->get_vertices();
        Ref<scriptrt::Array<Vector2>> uv = mesh->get_uv();
        Ref<scriptrt::Array<Color32>> colors = mesh->get_colors32();
        Ref<scriptrt::Array<int32_t>> tris = mesh->get_triangles();
        ASSERT_EQ(v->get_Length(), 4) << helperPath;
        const Vector3 positions[4] = {{0, 0, 0}, {0, 50, 0}, {100, 50, 0}, {100, 0, 0}};
        const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ((*v)[i].x, positions[i].x);
            EXPECT_EQ((*v)[i].y, positions[i].y);
            EXPECT_EQ((*uv)[i].x, uvs[i].x);
            EXPECT_EQ((*uv)[i].y, uvs[i].y);
        }
        EXPECT_EQ((*colors)[0].r, 255);
        EXPECT_EQ((*colors)[0].g, 127);
        EXPECT_EQ((*colors)[0].b, 255);
        EXPECT_EQ((*colors)[0].a, 0);
        const int32_t order[6] = {0, 1, 2, 2, 3, 0};
        ASSERT_EQ(tris->get_Length(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ((*tris)[i], order[i]);
        Object::DestroyImmediate(g->get_gameObject());
    }
}

TEST_F(GraphicTest, TooManyVerticesLogTheErrorKeepThePreviousMeshAndStayDirty)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<TestGraphic> g = Add<TestGraphic>("Big", canvas->get_transform());
    g->UseVertexHelper(true);
    struct Case
    {
        int32_t vertices;
        bool fails;
    };
    for (const Case& c : {Case{64999, false}, Case{65000, true}})
    {
        g->extraVertices = c.vertices;
        g->MarkAllDirty();
        const float before = NativeState(g->get_canvasRenderer()).boundsMaxY;
        LogRecorder log;
        Pass();
        EXPECT_EQ(log.Count("65000"), c.fails ? 1u : 0u) << c.vertices;
        EXPECT_EQ(g->get_geometryDirty(), c.fails);
        EXPECT_EQ(g->get_materialDirty(), c.fails);
        const float after = NativeState(g->get_canvasRenderer()).boundsMaxY;
        if (c.fails)
        {
            EXPECT_EQ(after, before) << "the renderer keeps the previous mesh";
            EXPECT_EQ(Graphic::get_sharedWorkMesh()->get_vertexCount(), 0);
        }
        else
            EXPECT_EQ(after, 649.0f);
    }
}

TEST_F(GraphicTest, InvertedRectUploadsAnEmptyMesh)
{
    Ref<Canvas> canvas = MakeCanvas();
    for (bool helperPath : {true, false})
    {
        Ref<TestGraphic> g = Add<TestGraphic>("Inverted", canvas->get_transform(), -10, 20);
        g->UseVertexHelper(helperPath);
        Pass();
        EXPECT_EQ(g->geometryUploads, 1);
        EXPECT_EQ(Graphic::get_sharedWorkMesh()->get_vertexCount(), 0) << helperPath;
        Object::DestroyImmediate(g->get_gameObject());
    }
}

} // namespace
} // namespace UITests

namespace UITests
{
// A raycast filter that answers as told and counts the questions.
class RaycastFilterProbe : public QuellinEngine::CodeBehaviour, public QuellinEngine::IRaycastLocationFilter
{
    SCRIPT_CLASS(RaycastFilterProbe, QuellinEngine::CodeBehaviour);

public:
    bool accepts;
    int32_t asked;
    bool AcceptsRaycastAt(QuellinEngine::Vector2, Ref<QuellinEngine::Camera>) override
    {
        ++asked;
        return accepts;
    }
};
} // namespace UITests

SCRIPT_REFLECT(UITests::RaycastFilterProbe, "UITests", SCRIPT_FIELD(accepts), SCRIPT_FIELD(asked),
               SCRIPT_IMPLEMENTS(QuellinEngine::IRaycastLocationFilter));

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;

TEST_F(GraphicTest, RaycastWalkWithGroupsAndAnOverrideSortingCanvas)
{
    // Canvas > Outer(group) > Inner(group) > Sorted(canvas?) > Leaf(graphic); a filter on Canvas.
    struct Case
    {
        const char* what;
        bool outerBlocks, innerBlocks, innerIgnoresParents, overrideSorting, topAccepts;
        bool hit;
        int topAsked;
    };
    const Case cases[] = {
        {"all pass", true, true, false, false, true, true, 1},
        {"outer group off", false, true, false, false, true, false, 0},
        {"inner ignores the outer group", false, true, true, false, true, true, 1},
        {"inner ignoring parents still asked", true, false, true, false, true, false, 0},
        {"filter above refuses", true, true, false, false, false, false, 1},
        {"override sorting ends the walk", false, true, false, true, false, true, 0},
    };
    for (const Case& c : cases)
    {
        Ref<Canvas> canvas = MakeCanvas();
        Ref<RaycastFilterProbe> top = canvas->get_gameObject()->AddComponent<RaycastFilterProbe>();
        top->accepts = c.topAccepts;
        Ref<RectTransform> outer = MakeRect("Outer", canvas->get_transform());
        Ref<CanvasGroup> outerGroup = outer->get_gameObject()->AddComponent<CanvasGroup>();
        outerGroup->set_blocksRaycasts(c.outerBlocks);
        Ref<RectTransform> inner = MakeRect("Inner", outer);
        Ref<CanvasGroup> innerGroup = inner->get_gameObject()->AddComponent<CanvasGroup>();
        innerGroup->set_blocksRaycasts(c.innerBlocks);
        SetIgnoreParentGroups(innerGroup, c.innerIgnoresParents);
        Ref<RectTransform> sorted = MakeRect("Sorted", inner);
        if (c.overrideSorting)
            sorted->get_gameObject()->AddComponent<Canvas>()->set_overrideSorting(true);
        Ref<TestGraphic> leaf = Add<TestGraphic>("Leaf", sorted);
        EXPECT_EQ(leaf->IsRaycastHit(Vector2{0, 0}, nullptr), c.hit) << c.what;
        EXPECT_EQ(top->asked, c.topAsked) << c.what;
        Object::DestroyImmediate(canvas->get_gameObject());
    }
    Ref<Canvas> canvas = MakeCanvas();
    Ref<TestGraphic> off = Add<TestGraphic>("Off", canvas->get_transform());
    off->set_enabled(false);
    EXPECT_FALSE(off->IsRaycastHit(Vector2{0, 0}, nullptr));
}

TEST_F(GraphicTest, FadesDriveTheRendererColourFrameByFrame)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<TestGraphic> g = Add<TestGraphic>("Faded", canvas->get_transform());
    Ref<CanvasRenderer> renderer = g->get_canvasRenderer();
    renderer->SetColor(Color(0.2f, 0.4f, 0.6f, 1));
    Pass();
    g->FadeToAlpha(0, 0.1f, true); // five frames of 0.02 s
    EXPECT_TRUE(g->get_colorTweenRunner()->get_isRunning());
    world.Run(0.06, 0.02);
    EXPECT_NEAR(renderer->GetColor().a, 0.4f, 1e-5) << "three frames in";
    EXPECT_FLOAT_EQ(renderer->GetColor().r, 0.2f);
    world.Run(0.2, 0.02);
    const Color end = renderer->GetColor();
    EXPECT_FLOAT_EQ(end.r, 0.2f);
    EXPECT_FLOAT_EQ(end.g, 0.4f);
    EXPECT_FLOAT_EQ(end.b, 0.6f);
    EXPECT_FLOAT_EQ(end.a, 0.0f);
    EXPECT_FALSE(g->get_geometryDirty()) << "a fade marks nothing dirty";

    g->FadeToColor(Color(1, 0, 0, 1), 1.0f, true, true);
    EXPECT_TRUE(g->get_colorTweenRunner()->get_isRunning());
    g->FadeToColor(renderer->GetColor(), 1.0f, true, true); // the colour it has: the fade stops
    EXPECT_FALSE(g->get_colorTweenRunner()->get_isRunning());
    const Color held = renderer->GetColor();
    world.Run(0.1, 0.02);
    EXPECT_EQ(renderer->GetColor().r, held.r);

    g->FadeToColor(Color(0, 0, 0, 0), 1.0f, true, false, false); // neither channel set: nothing
    EXPECT_FALSE(g->get_colorTweenRunner()->get_isRunning());
    g->FadeToColor(Color(0, 1, 0, 0.5f), 0.0f, true, true); // zero duration: at once
    EXPECT_EQ(renderer->GetColor().g, 1.0f);
    EXPECT_EQ(renderer->GetColor().a, 0.5f);
}

TEST_F(GraphicTest, PixelSnappingOnlyOnPixelPerfectScreenCanvases)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<TestGraphic> g = Add<TestGraphic>("Snapped", canvas->get_transform(), 10.3f, 20.6f);
    const Rect plain = g->GetPixelSnappedRect();
    EXPECT_FLOAT_EQ(plain.m_Width, 10.3f);
    EXPECT_EQ(g->SnapPointToPixels(Vector2{1.25f, 2.5f}).x, 1.25f);
    EXPECT_EQ(g->get_renderDepth(), -1) << "no canvas has drawn it yet";
}

class CanvasGraphicRegistryTest : public GraphicWorldTest
{
};

TEST_F(CanvasGraphicRegistryTest, GraphicsListedUnderTheirCanvasOnly)
{
    Ref<Canvas> a = MakeCanvas("A");
    Ref<Canvas> b = MakeCanvas("B");
    Ref<TestGraphic> g = Add<TestGraphic>("G", a->get_transform());
    Ref<CanvasGraphicRegistry::GraphicSet> inA = CanvasGraphicRegistry::GetGraphics(a);
    EXPECT_EQ(inA->get_Count(), 1);
    CanvasGraphicRegistry::AddGraphic(a, g); // twice: one entry
    EXPECT_EQ(inA->get_Count(), 1);
    EXPECT_EQ(CanvasGraphicRegistry::GetGraphics(b)->get_Count(), 0) << "never had one";

    g->get_transform()->SetParent(b->get_transform(), false);
    EXPECT_EQ(CanvasGraphicRegistry::GetGraphics(a)->get_Count(), 0) << "an entry left empty";
    EXPECT_EQ(CanvasGraphicRegistry::GetGraphics(b)->get_Count(), 1);
    EXPECT_EQ(g->get_owningCanvas(), b);

    g->set_enabled(false);
    EXPECT_EQ(CanvasGraphicRegistry::GetGraphics(b)->get_Count(), 0);

    Ref<Canvas> gone = MakeCanvas("Gone");
    Object::DestroyImmediate(gone->get_gameObject());
    CanvasGraphicRegistry::AddGraphic(gone, g);
    CanvasGraphicRegistry::RemoveGraphic(gone, g);
    CanvasGraphicRegistry::AddGraphic(nullptr, g);
    EXPECT_EQ(CanvasGraphicRegistry::GetGraphics(gone)->get_Count(), 0);
}
} // namespace
} // namespace UITests
