// The VR pointer over a real world-space canvas: the canvas's own graphic raycaster with the
// pointer's camera finds the graphic the controller's ray passes through, the topmost of two
// that overlap, nothing beside the panel or behind the pointer; the trigger clicks a toggle on the
// panel, on and off again, and a press beside it on the panel's backdrop leaves it alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Cameras/Vr/Tests/VrFixture.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/GraphicRaycaster.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/EventSystems/EventReceivers.h"
#include "ScriptUI/EventSystems/EventSystem.h"
#include "scriptrt/Reflect.h"

namespace VrTest
{
using QuellinEngine::GameObject;
using QuellinEngine::RectTransform;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using namespace QuellinEngine::EventSystems;
namespace VrButton = VrController::VrButton;
namespace UI = QuellinEngine::UI;
using Trace = std::vector<std::string>;

// Notes the pointer's enter, exit and click on its object as "canvas.<Name>.<Event>".
class CanvasProbe : public QuellinEngine::CodeBehaviour,
                    public IPointerEnterReceiver,
                    public IPointerExitReceiver,
                    public IPointerClickReceiver
{
    SCRIPT_CLASS(CanvasProbe, QuellinEngine::CodeBehaviour);

public:
    void Note(const char* event)
    {
        BattleTest::Trace().push_back("canvas." + get_gameObject()->get_name()->ToUTF8() + "." + event);
    }
    void ReceivePointerEnter(Ref<PointerEventInfo>) override { Note("Enter"); }
    void ReceivePointerExit(Ref<PointerEventInfo>) override { Note("Exit"); }
    void ReceivePointerClick(Ref<PointerEventInfo>) override { Note("Click"); }
};

// A 640 x 360 screen: the pointer's camera aims through its middle.
class WorldCanvasScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 360; }
};

class VrWorldCanvas : public VrScene
{
protected:
    void SetUp() override
    {
        savedHooks = GetCameraHooks();
        CameraHooks hooks = savedHooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 640;
            h = 360;
        };
        SetCameraHooks(hooks);
        previousScreen = GetScreenManager();
        SetScreenManager(&screen);
        VrScene::SetUp();
        system = GameObject::New("EventSystem"_s)->AddComponent<EventSystem>();
        // A 4 x 4 panel (400 units at scale 0.01) three units along the ray, facing along it.
        Ref<GameObject> canvasObject = GameObject::New("WorldCanvas"_s);
        Ref<RectTransform> rect = canvasObject->AddComponent<RectTransform>();
        canvas = canvasObject->AddComponent<QuellinEngine::Canvas>();
        canvas->set_renderMode(QuellinEngine::RenderMode::WorldSpace);
        canvasObject->AddComponent<UI::GraphicRaycaster>();
        rect->set_sizeDelta(Vector2{400, 400});
        rect->set_localScale(Vector3{0.01f, 0.01f, 0.01f});
        Build(Game::VrSceneMode::kMainScene);
        rect->set_position(AlongRay(3));
        rect->set_rotation(QuellinEngine::Quaternion::LookRotation(right->get_transform()->get_forward()));
        backdrop = Graphic("Backdrop", Vector2{0, 0}, Vector2{400, 400});
        toggleObject = Graphic("Toggle", Vector2{0, 0}, Vector2{100, 100});
        toggle = toggleObject->AddComponent<UI::Toggle>();
        toggle->set_isOn(false);
        corner = Graphic("Corner", Vector2{150, 150}, Vector2{100, 100});
        Draw();
        Step();
        Take("canvas.");
    }
    void TearDown() override
    {
        system = nullptr;
        canvas = nullptr;
        toggle = nullptr;
        backdrop = toggleObject = corner = nullptr;
        VrScene::TearDown();
        SetScreenManager(previousScreen);
        SetCameraHooks(savedHooks);
    }
    // The canvases' will-render pass, as before a drawn frame: every drawn element gets its depth,
    // which the graphic raycaster sorts by (and without which it skips the element).
    static void Draw()
    {
        QuellinEngine::Canvas::ForceUpdateCanvases();
        GetCanvasManager().WillRenderCanvases();
    }
    // An image of `size` at `at` on the panel, drawn over the earlier ones, with a probe.
    Ref<GameObject> Graphic(const char* name, Vector2 at, Vector2 size)
    {
        Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
        Ref<RectTransform> rect = object->AddComponent<RectTransform>();
        rect->SetParent(canvas->get_transform(), false);
        rect->set_anchoredPosition(at);
        rect->set_sizeDelta(size);
        object->AddComponent<QuellinEngine::CanvasRenderer>();
        object->AddComponent<UI::Image>();
        object->AddComponent<CanvasProbe>();
        return object;
    }
    // Aims the right controller at a point of the panel given in panel units from its centre.
    void AimAt(Vector2 panelPoint)
    {
        Ref<QuellinEngine::Transform> c = canvas->get_transform();
        const Vector3 target = c->TransformPoint(Vector3{panelPoint.x, panelPoint.y, 0});
        right->get_transform()->LookAt(target);
    }
    void Trigger(bool down)
    {
        Step([&](VrController::VrInputSource& s) { s.SetPressed(kRightDevice, VrButton::kTrigger, down); });
    }

    CameraHooks savedHooks;
    WorldCanvasScreen screen;
    ScreenManager* previousScreen = nullptr;
    static inline Ref<EventSystem> system;
    static inline Ref<QuellinEngine::Canvas> canvas;
    static inline Ref<UI::Toggle> toggle;
    static inline Ref<GameObject> backdrop, toggleObject, corner;
};

TEST_F(VrWorldCanvas, TheCanvasRaycasterFindsTheTopmostGraphicUnderTheRay)
{
    EXPECT_EQ(canvas->get_worldCamera(), module->uiCamera) << "the canvas raycasts with the pointer's camera";
    struct Case
    {
        const char* what;
        Vector2 at;          // panel units from the centre
        Ref<GameObject> hit; // the hovered object, null for none
    };
    const Case cases[] = {
        {"the toggle over the backdrop (it hovered since the set-up)", {0, 0}, toggleObject},
        {"the backdrop alone", {-120, 40}, backdrop},
        {"the corner image", {160, 140}, corner},
        {"beside the panel", {260, 0}, nullptr},
        {"back on the toggle", {20, -30}, toggleObject},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AimAt(c.at);
        Step();
        EXPECT_EQ((*module->hoveredObjects)[1], c.hit);
        if (c.hit != nullptr)
        {
            const Vector3 aimed = canvas->get_transform()->TransformPoint(Vector3{c.at.x, c.at.y, 0});
            EXPECT_NEAR(laser->beamLength, Vector3::Distance(PointerOrigin(), aimed), 0.05f)
                << "the beam ends on the panel";
        }
    }
    // The images are siblings on the panel: each is entered and left on its own.
    const Trace expected = {"canvas.Toggle.Exit",  "canvas.Backdrop.Enter", "canvas.Backdrop.Exit",
                            "canvas.Corner.Enter", "canvas.Corner.Exit",    "canvas.Toggle.Enter"};
    EXPECT_EQ(Take("canvas."), expected);

    // Turned away, the panel lies behind the pointer: nothing is hit.
    right->get_transform()->LookAt(PointerOrigin() - (canvas->get_transform()->get_position() - PointerOrigin()));
    Step();
    EXPECT_EQ((*module->hoveredObjects)[1], nullptr);
}

TEST_F(VrWorldCanvas, TheTriggerClicksTheToggleOnThePanelAndABackdropPressLeavesIt)
{
    AimAt(Vector2{10, 10});
    Step();
    ASSERT_EQ((*module->hoveredObjects)[1], toggleObject);
    Take("canvas.");
    Trigger(true);
    EXPECT_TRUE(toggle->get_isOn()) << "clicked by the press";
    EXPECT_EQ(Take("canvas."), Trace{"canvas.Toggle.Click"});
    EXPECT_EQ(system->get_currentSelectedGameObject(), toggleObject);
    Trigger(false);
    EXPECT_TRUE(toggle->get_isOn()) << "the release clicks nothing more";
    Trigger(true);
    Trigger(false);
    EXPECT_FALSE(toggle->get_isOn()) << "a second click turns it off";
    EXPECT_EQ(Take("canvas."), Trace{"canvas.Toggle.Click"});

    // A press on the backdrop leaves the toggle as it is.
    AimAt(Vector2{-150, -150});
    Step();
    Trigger(true);
    Trigger(false);
    EXPECT_FALSE(toggle->get_isOn());
    EXPECT_EQ(Take("canvas."), (Trace{"canvas.Toggle.Exit", "canvas.Backdrop.Enter", "canvas.Backdrop.Click"}));
}
} // namespace VrTest

SCRIPT_REFLECT(VrTest::CanvasProbe, "VrTest", SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerEnterReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerExitReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver));
