// The physics raycaster over 3D colliders and the graphic raycaster over a canvas's graphics.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/GraphicRaycaster.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Tests/GraphicTestHelpers.h"
#include "ScriptUI/EventSystems/EventSystem.h"
#include "ScriptUI/EventSystems/RaycasterBase.h"
#include "scriptrt/String.h"

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::EventSystems;
using QuellinEngine::UI::GraphicRaycaster;
using QuellinEngine::UI::RaycastBlockers;
using ResultList = System::Collections::Generic::List<RaycastResult>;

void AddNative(const Ref<QuellinEngine::GameObject>& object, const char* className)
{
    AddComponentOfClass(*static_cast<::GameObject*>(object->GetCachedPtr()),
                        TypeManager::Get().ClassNameToClassID(className));
}

Ref<QuellinEngine::GameObject> Crate(const char* name, Vector3 position, int32_t layer = 0)
{
    Ref<QuellinEngine::GameObject> object = QuellinEngine::GameObject::New(System::String::FromUTF8(name));
    object->get_transform()->set_position(position);
    object->set_layer(layer);
    AddNative(object, "BoxCollider");
    return object;
}

class FixedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 320; }
    int32_t GetHeight() const override { return 240; }
};

class RaycasterWorldTest : public GraphicWorldTest
{
protected:
    void SetUp() override
    {
        GraphicWorldTest::SetUp();
        saved = GetCameraHooks();
        CameraHooks hooks = saved;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 320;
            h = 240;
        };
        SetCameraHooks(hooks);
        // A 320 x 240 screen for the overlay canvases and the viewport test.
        previousScreen = GetScreenManager();
        SetScreenManager(&screen);
        eye = QuellinEngine::GameObject::New("Eye"_s);
        camera = eye->AddComponent<QuellinEngine::Camera>();
        camera->set_pixelRect(Rect(0, 0, 320, 240));
        record = PointerEventInfo::New(Ref<EventSystem>());
        results = ResultList::New();
    }
    void TearDown() override
    {
        SetCameraHooks(saved);
        GraphicWorldTest::TearDown();
        SetScreenManager(previousScreen);
    }
    // The canvases' will-render pass, which gives every drawn element its depth.
    void Draw()
    {
        Pass();
        GetCanvasManager().WillRenderCanvases();
    }
    // A pointer at the middle of the camera's view.
    void Point(float x = 160, float y = 120) { record->set_position(Vector2{x, y}); }

    CameraHooks saved;
    FixedScreen screen;
    ScreenManager* previousScreen = nullptr;
    Ref<QuellinEngine::GameObject> eye;
    Ref<QuellinEngine::Camera> camera;
    Ref<PointerEventInfo> record;
    Ref<ResultList> results;
};

class PhysicsRaycasterTest : public RaycasterWorldTest
{
};

TEST_F(PhysicsRaycasterTest, HitsSortedByDistanceWithIndexesAndCulledLayersSkipped)
{
    Ref<PhysicsRaycaster> raycaster = eye->AddComponent<PhysicsRaycaster>();
    for (float z : {5.0f, 2.0f, 9.0f})
        Crate(z == 5 ? "Five" : (z == 2 ? "Two" : "Nine"), Vector3{0, 0, z});
    Point();
    RaycastResult earlier{};
    results->Add(earlier); // another raycaster's hit before ours
    raycaster->Raycast(record, results);
    ASSERT_EQ(results->get_Count(), 4);
    const char* names[] = {"Two", "Five", "Nine"};
    for (int32_t i = 0; i < 3; ++i)
    {
        const RaycastResult& r = results->get_Item(i + 1);
        EXPECT_EQ(r.m_GameObject->get_name()->ToUTF8(), names[i]);
        EXPECT_EQ(r.index, float(i + 1));
        EXPECT_EQ(r.module.object(), raycaster.object());
    }
    EXPECT_NEAR(results->get_Item(1).distance, 1.2f, 1e-3f); // from the near plane (0.3) to the face at 1.5

    Crate("Hidden", Vector3{0, 0, 1}, 8);
    raycaster->set_eventLayerMask(-1);
    camera->set_cullingMask(~(1 << 8));
    results->Clear();
    raycaster->Raycast(record, results);
    ASSERT_EQ(results->get_Count(), 3);
    EXPECT_EQ(results->get_Item(0).m_GameObject->get_name()->ToUTF8(), "Two");
}

TEST_F(PhysicsRaycasterTest, WithoutACameraTheMainCameraIsUsed)
{
    eye->set_tag("MainCamera"_s);
    camera->set_depth(3.7f);
    Ref<QuellinEngine::GameObject> bare = QuellinEngine::GameObject::New("Bare"_s);
    Ref<Physics2DRaycaster> raycaster = bare->AddComponent<Physics2DRaycaster>();
    QuellinEngine::Object::DestroyImmediate(bare->GetComponent<QuellinEngine::Camera>());
    EXPECT_EQ(raycaster->get_eventCamera().object(), QuellinEngine::Camera::get_main().object());
    EXPECT_EQ(raycaster->get_cameraDepth(), 3);
    raycaster->set_enabled(false);
    raycaster->set_enabled(true);
    int32_t listed = 0;
    for (int32_t i = 0; i < RaycasterRegistry::All()->get_Count(); ++i)
        listed += RaycasterRegistry::All()->get_Item(i).object() == raycaster.object() ? 1 : 0;
    EXPECT_EQ(listed, 1);
}

class GraphicRaycasterTest : public RaycasterWorldTest
{
};

TEST_F(GraphicRaycasterTest, OverlappingGraphicsTopmostFirstAtDistanceZero)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<GraphicRaycaster> raycaster = canvas->get_gameObject()->AddComponent<GraphicRaycaster>();
    Ref<TestGraphic> under = Add<TestGraphic>("Under", canvas->get_transform(), 100, 100);
    Ref<TestGraphic> over = Add<TestGraphic>("Over", canvas->get_transform(), 60, 60);
    Ref<TestGraphic> deaf = Add<TestGraphic>("Deaf", canvas->get_transform(), 200, 200);
    deaf->set_receivesRaycasts(false);
    Draw();
    ASSERT_GT(over->get_renderDepth(), under->get_renderDepth());
    const Vector2 centre = RectTransformUtility::WorldToScreenPoint(nullptr, over->get_transform()->get_position());
    Point(centre.x, centre.y);
    raycaster->Raycast(record, results);
    ASSERT_EQ(results->get_Count(), 2);
    EXPECT_EQ(results->get_Item(0).m_GameObject.object(), over->get_gameObject().object());
    EXPECT_EQ(results->get_Item(0).index, 0.0f);
    EXPECT_EQ(results->get_Item(1).m_GameObject.object(), under->get_gameObject().object());
    EXPECT_EQ(results->get_Item(1).index, 1.0f);
    EXPECT_EQ(results->get_Item(0).distance, 0.0f);
    EXPECT_EQ(raycaster->get_eventCamera().object(), nullptr);
}

TEST_F(GraphicRaycasterTest, WorldCanvasBackFacingBlockersAndViewport)
{
    Ref<Canvas> canvas = MakeCanvas("World");
    canvas->set_renderMode(RenderMode::WorldSpace);
    canvas->set_worldCamera(camera);
    canvas->get_transform()->set_position(Vector3{0, 0, 10});
    canvas->get_transform()->set_localScale(Vector3{0.01f, 0.01f, 0.01f});
    Ref<GraphicRaycaster> raycaster = canvas->get_gameObject()->AddComponent<GraphicRaycaster>();
    Ref<TestGraphic> panel = Add<TestGraphic>("Panel", canvas->get_transform(), 400, 300);
    Draw();
    Point();
    raycaster->Raycast(record, results);
    ASSERT_EQ(results->get_Count(), 1);
    EXPECT_NEAR(results->get_Item(0).distance, 9.7f, 1e-3f); // from the near plane

    Point(400, 120); // outside the camera's 320 pixels
    results->Clear();
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->get_Count(), 0);

    Point();
    Crate("Wall", Vector3{0, 0, 5});
    raycaster->set_blockers(RaycastBlockers::Physics3DOnly);
    results->Clear();
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->get_Count(), 0) << "the wall in front hides the panel";
    raycaster->set_blockers(RaycastBlockers::Nothing);

    panel->get_transform()->set_localRotation(Quaternion::Euler(0, 180, 0));
    results->Clear();
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->get_Count(), 0) << "turned away";
    raycaster->set_skipBackFacing(false);
    results->Clear();
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->get_Count(), 1);
}
} // namespace
} // namespace UITests
