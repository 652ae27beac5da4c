// The VR pointer module's UI dispatch through the scene's event system: a raycaster that answers a
// chosen UI object (standing in for a world-space canvas's graphic raycaster) and probes that
// record every event they get into the trace as "probe.<Name>.<Event>".
#include <gtest/gtest.h>

#include "Game/Cameras/Vr/Tests/VrFixture.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptUI/Core/GraphicRaycaster.h"
#include "ScriptUI/EventSystems/EventReceivers.h"
#include "ScriptUI/EventSystems/EventSystem.h"
#include "ScriptUI/EventSystems/RaycasterBase.h"
#include "scriptrt/Reflect.h"

namespace VrTest
{
using QuellinEngine::GameObject;
using namespace QuellinEngine::EventSystems;
namespace VrButton = VrController::VrButton;
using Trace = std::vector<std::string>;

// Answers `target` at `distance` for every ray while a target is set.
class ChosenRaycaster : public RaycasterBase
{
    SCRIPT_CLASS(ChosenRaycaster, RaycasterBase);

public:
    Ref<GameObject> target;
    float distance;
    Ref<QuellinEngine::Camera> camera;

    void Raycast(Ref<PointerEventInfo>, Ref<ResultList> results) override
    {
        if (target == nullptr)
            return;
        RaycastResult r{};
        r.Clear();
        r.m_GameObject = target;
        r.module = Ref<RaycasterBase>(this);
        r.distance = distance;
        results->Add(r);
    }
    Ref<QuellinEngine::Camera> get_eventCamera() override { return camera; }
};

class UiProbe : public QuellinEngine::CodeBehaviour,
                public IPointerEnterReceiver,
                public IPointerExitReceiver,
                public IPointerDownReceiver,
                public IPointerUpReceiver,
                public IPointerClickReceiver,
                public IBeginDragReceiver,
                public IDragReceiver,
                public IEndDragReceiver,
                public IDropReceiver,
                public ISelectReceiver,
                public IUpdateSelectedReceiver
{
    SCRIPT_CLASS(UiProbe, QuellinEngine::CodeBehaviour);

public:
    void Note(const char* event)
    {
        BattleTest::Trace().push_back("probe." + get_gameObject()->get_name()->ToUTF8() + "." + event);
    }
    void ReceivePointerEnter(Ref<PointerEventInfo>) override { Note("Enter"); }
    void ReceivePointerExit(Ref<PointerEventInfo>) override { Note("Exit"); }
    void ReceivePointerDown(Ref<PointerEventInfo>) override { Note("Down"); }
    void ReceivePointerUp(Ref<PointerEventInfo>) override { Note("Up"); }
    void ReceivePointerClick(Ref<PointerEventInfo>) override { Note("Click"); }
    void ReceiveBeginDrag(Ref<PointerEventInfo>) override { Note("BeginDrag"); }
    void ReceiveDrag(Ref<PointerEventInfo>) override { Note("Drag"); }
    void ReceiveEndDrag(Ref<PointerEventInfo>) override { Note("EndDrag"); }
    void ReceiveDrop(Ref<PointerEventInfo>) override { Note("Drop"); }
    void ReceiveSelect(Ref<UIEventInfo>) override { Note("Select"); }
    void ReceiveUpdateSelected(Ref<UIEventInfo> e) override
    {
        Note("Update");
        e->Use();
    }
};

// Answers click only: it becomes the pressed object at press time.
class ClickOnly : public QuellinEngine::CodeBehaviour, public IPointerClickReceiver
{
    SCRIPT_CLASS(ClickOnly, QuellinEngine::CodeBehaviour);

public:
    void ReceivePointerClick(Ref<PointerEventInfo>) override
    {
        BattleTest::Trace().push_back("click." + get_gameObject()->get_name()->ToUTF8());
    }
};

class VrUiDispatch : public VrScene
{
protected:
    void SetUp() override
    {
        VrScene::SetUp();
        system = GameObject::New("EventSystem"_s)->AddComponent<EventSystem>();
        raycaster = GameObject::New("Canvas"_s)->AddComponent<ChosenRaycaster>();
        raycaster->distance = 4;
        canvas = raycaster->get_gameObject()->AddComponent<QuellinEngine::Canvas>();
        Build(Game::VrSceneMode::kMainScene);
        raycaster->camera = module->uiCamera;
        panel = GameObject::New("Panel"_s);
        panel->AddComponent<UiProbe>();
        button = GameObject::New("Button"_s);
        button->get_transform()->SetParent(panel->get_transform(), false);
        button->AddComponent<UiProbe>();
        other = GameObject::New("Other"_s);
        other->AddComponent<UiProbe>();
    }
    void TearDown() override
    {
        system = nullptr;
        raycaster = nullptr;
        canvas = nullptr;
        panel = button = other = nullptr;
        VrScene::TearDown();
    }
    void Trigger(bool down)
    {
        Step([&](VrController::VrInputSource& s) { s.SetPressed(kRightDevice, VrButton::kTrigger, down); });
    }
    Trace Events() { return Take("probe."); }

    static inline Ref<EventSystem> system;
    static inline Ref<ChosenRaycaster> raycaster;
    static inline Ref<QuellinEngine::Canvas> canvas;
    static inline Ref<GameObject> panel, button, other;
};

TEST_F(VrUiDispatch, TheRayHoversPressesClicksAtOnceAndReleasesOnTheUi)
{
    EXPECT_EQ(canvas->get_worldCamera(), module->uiCamera) << "the scene's canvases see the pointer's ray";
    raycaster->target = button;
    Step();
    EXPECT_EQ(Events(), (Trace{"probe.Button.Enter", "probe.Panel.Enter"})) << "entered up the hierarchy";
    EXPECT_NEAR(laser->beamLength, 4, 1e-4f) << "the beam ends on the UI (rig scale 1)";
    EXPECT_EQ((*module->hoveredObjects)[1], button);

    Trigger(true);
    EXPECT_EQ(Events(), (Trace{"probe.Button.Down", "probe.Button.Click", "probe.Button.Select",
                               "probe.Button.BeginDrag", "probe.Button.Drag"}));
    EXPECT_EQ(system->get_currentSelectedGameObject(), button);
    EXPECT_TRUE(Take("actions.").empty()) << "a UI hit keeps the ray out of the world";

    Step();
    EXPECT_EQ(Events(), (Trace{"probe.Button.Update", "probe.Button.Drag"}))
        << "the selected object's update event, the drag every frame";

    // Released over another object: the drop goes to it, up to the pressed one.
    raycaster->target = other;
    Trigger(false);
    EXPECT_EQ(Events(), (Trace{"probe.Button.Update", "probe.Button.Exit", "probe.Panel.Exit", "probe.Other.Enter",
                               "probe.Button.EndDrag", "probe.Other.Drop", "probe.Button.Up"}));
    EXPECT_EQ((*module->pressedObjects)[1], nullptr);
    EXPECT_EQ((*module->draggedObjects)[1], nullptr);
}

TEST_F(VrUiDispatch, MovingWithinAPanelKeepsItsEnterAndLeavingTheUiExitsEverything)
{
    raycaster->target = panel;
    Step();
    EXPECT_EQ(Events(), (Trace{"probe.Panel.Enter"}));
    raycaster->target = button;
    Step();
    EXPECT_EQ(Events(), (Trace{"probe.Button.Enter"})) << "the shared panel keeps its enter";
    raycaster->target = nullptr;
    Step();
    // Everything hovered exits, in the order it was entered.
    EXPECT_EQ(Events(), (Trace{"probe.Panel.Exit", "probe.Button.Exit"}));
    EXPECT_EQ((*module->hoveredObjects)[1], nullptr);
}

TEST_F(VrUiDispatch, AnElementWithOnlyAClickReceiverIsClickedAtPress)
{
    Ref<GameObject> tag = GameObject::New("Tag"_s);
    tag->AddComponent<ClickOnly>();
    raycaster->target = tag;
    Step();
    Trigger(true);
    EXPECT_EQ(Take("click."), (Trace{"click.Tag"}));
    EXPECT_EQ((*module->pressedObjects)[1], tag);
    Trigger(false);
    EXPECT_EQ((*module->pressedObjects)[1], nullptr);
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr) << "no select receiver: nothing selected";
}

TEST_F(VrUiDispatch, WithoutAnEventSystemTheRayGoesToTheWorld)
{
    QuellinEngine::Object::DestroyImmediate(system->get_gameObject());
    raycaster->target = button;
    Step();
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ((*module->hoveredObjects)[1], nullptr);
    EXPECT_FALSE(module->SendUpdateEventToSelectedObject());
}
// A screen-space canvas answers the screen's centre whatever the controller points at, so its
// graphics never count for the ray (before, one full-screen graphic of the flat HUD took every ray
// and no world-space control could be reached); world-space canvases and other raycasters do.
TEST_F(VrUiDispatch, OnlyWorldSpaceCanvasesAndOtherRaycastersAreSeenByTheRay)
{
    using QuellinEngine::RenderMode;
    const struct
    {
        RenderMode mode;
        bool seen;
    } cases[] = {{RenderMode::ScreenSpaceOverlay, false},
                 {RenderMode::ScreenSpaceCamera, false},
                 {RenderMode::WorldSpace, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        Ref<GameObject> object = GameObject::New("Graphics"_s);
        object->AddComponent<QuellinEngine::Canvas>()->set_renderMode(c.mode);
        RaycastResult result{};
        result.Clear();
        result.module = object->AddComponent<QuellinEngine::UI::GraphicRaycaster>();
        EXPECT_EQ(Game::VrPointerInputModule::SeenByTheRay(result), c.seen);
        GameObject::DestroyImmediate(object);
    }
    RaycastResult other{};
    other.Clear();
    other.module = raycaster;
    EXPECT_TRUE(Game::VrPointerInputModule::SeenByTheRay(other));
}

} // namespace VrTest

SCRIPT_REFLECT(VrTest::ChosenRaycaster, "VrTest", SCRIPT_FIELD(target), SCRIPT_FIELD(distance), SCRIPT_FIELD(camera));
SCRIPT_REFLECT(VrTest::UiProbe, "VrTest", SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerEnterReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerExitReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerDownReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerUpReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IBeginDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IEndDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDropReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::ISelectReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IUpdateSelectedReceiver));
SCRIPT_REFLECT(VrTest::ClickOnly, "VrTest", SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver));
