// The campaign map's touch input: gestures raised through the touch-gesture package's events.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"
#include "Game/BattleUnits/Campaign/MapTouchInput.h"
#include "Game/Cameras/CameraController.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptUI/Controls/Button.h"

namespace CampaignTest
{
namespace
{
using Game::CameraController;
using Game::MapTouchInput;
using QuellinEngine::GameObject;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using TouchControls::Gesture;
using TouchControls::TouchGestures;

class MapTouchInputTest : public CampaignScene
{
protected:
    void SetUp() override
    {
        CampaignScene::SetUp();
        Build();
        map->CloseNextTurnWindow();
        Ref<GameObject> rig = GameObject::New("CameraRig"_s);
        rig->SetActive(false);
        Ref<GameObject> pivot = GameObject::New(CameraController::PivotName());
        pivot->get_transform()->SetParent(rig->get_transform(), false);
        Ref<GameObject> lens = GameObject::New(CameraController::CameraName());
        lens->get_transform()->SetParent(pivot->get_transform(), false);
        lens->get_transform()->set_localPosition(Vector3{0, 0, -1000});
        camera = rig->AddComponent<CameraController>();
        camera->rigRoot = rig->get_transform();
        camera->freeBoundsX = camera->freeBoundsZ = 5000;
        rig->SetActive(true);
        camera->inputEnabled = true;
        camera->allowedInput = 3;
        input = GameObject::New("Input"_s)->AddComponent<MapTouchInput>();
        Frame();
    }
    void TearDown() override
    {
        input = nullptr;
        camera = nullptr;
        CampaignScene::TearDown();
    }
    static Ref<Gesture> G(Ref<GameObject> picked = nullptr, Vector2 delta = {}, float pinch = 0)
    {
        Ref<Gesture> g = Gesture::New();
        g->pickedObject = picked;
        g->deltaPosition = delta;
        g->pinchDelta = pinch;
        g->touchCount = pinch != 0 ? 2 : 1;
        return g;
    }
    static void Raise(const Ref<TouchControls::GestureHandler>& event, Ref<Gesture> g)
    {
        if (event != nullptr)
            event->Invoke(g);
    }
    Vector3 RigPosition() { return camera->rigRoot->get_position(); }
    float Zoom() { return camera->cameraTransform->get_localPosition().z; }

    static inline Ref<CameraController> camera;
    static inline Ref<MapTouchInput> input;
};
} // namespace

TEST_F(MapTouchInputTest, TapsAndDragsWaitForTheHumansTurnWhilePinchesAlwaysZoom)
{
    for (int32_t player : {0, 1})
    {
        SCOPED_TRACE(player);
        state->currentPlayerIndex = player;
        const bool human = player == 0;
        map->ClearSelection();
        Raise(TouchGestures::S().onTap, G(T(0)->get_gameObject()));
        EXPECT_EQ(map->sourceTerritory == T(0), human);
        const Vector3 before = RigPosition();
        Raise(TouchGestures::S().onDrag, G(nullptr, Vector2{40, 0}));
        EXPECT_EQ(RigPosition().x != before.x, human);
        const Vector3 afterDrag = RigPosition();
        Raise(TouchGestures::S().onSwipe, G(nullptr, Vector2{0, 40}));
        EXPECT_EQ(RigPosition().z != afterDrag.z, human);
        const float zoom = Zoom();
        Raise(TouchGestures::S().onPinchOut, G(nullptr, {}, 30));
        EXPECT_GT(Zoom(), zoom);
        EXPECT_EQ(input->gestureState, MapTouchInput::kPinching);
        Raise(TouchGestures::S().onPinchIn, G(nullptr, {}, 30));
        Raise(TouchGestures::S().onPinchEnd, G());
        EXPECT_EQ(input->gestureState, MapTouchInput::kIdle);
    }
}

TEST_F(MapTouchInputTest, ADragDuringAPinchDoesNotPan)
{
    Raise(TouchGestures::S().onPinchIn, G(nullptr, {}, 10));
    const Vector3 before = RigPosition();
    Raise(TouchGestures::S().onDrag, G(nullptr, Vector2{50, 50}));
    EXPECT_EQ(RigPosition().x, before.x);
    Raise(TouchGestures::S().onPinchEnd, G());
    Raise(TouchGestures::S().onDrag, G(nullptr, Vector2{50, 50}));
    EXPECT_NE(RigPosition().x, before.x);
}

TEST_F(MapTouchInputTest, ABusyMapIgnoresEveryGesture)
{
    map->isTurnTransition = true;
    const float zoom = Zoom();
    Raise(TouchGestures::S().onPinchOut, G(nullptr, {}, 30));
    Raise(TouchGestures::S().onTap, G(T(0)->get_gameObject()));
    EXPECT_EQ(Zoom(), zoom);
    EXPECT_EQ(input->gestureState, MapTouchInput::kIdle);
    EXPECT_EQ(map->sourceTerritory, nullptr);
}

TEST_F(MapTouchInputTest, TapsSelectDeselectAndChooseTargets)
{
    // The fleet builder's own hints were seen: the map's first-selection hint is another.
    state->hintShown8 = state->hintShown9 = 1;
    state->hintShown10 = 0;
    Raise(TouchGestures::S().onTap, G(nullptr));
    Raise(TouchGestures::S().onTap, G(screen->get_gameObject())); // not a territory
    EXPECT_EQ(map->sourceTerritory, nullptr);
    EXPECT_FALSE(Shown(screen->messageWindow));
    // The first selection shows the hint once and keeps it shown.
    Raise(TouchGestures::S().onTap, G(T(0)->get_gameObject()));
    EXPECT_EQ(map->sourceTerritory, T(0));
    EXPECT_TRUE(Shown(screen->messageWindow));
    EXPECT_EQ(state->hintShown10, 1);
    EXPECT_EQ(QuellinEngine::PlayerPrefs::GetInt("Hint10"_s, 0), 1);
    screen->HideMessage();
    // Tapping it again clears the selection and the target.
    Raise(TouchGestures::S().onTap, G(T(0)->get_gameObject()));
    EXPECT_EQ(map->sourceTerritory, nullptr);
    EXPECT_EQ(map->targetTerritory, nullptr);
    // Switching, then the target stage: a territory not in reach changes nothing.
    Raise(TouchGestures::S().onTap, G(T(2)->get_gameObject()));
    Raise(TouchGestures::S().onTap, G(T(0)->get_gameObject()));
    EXPECT_EQ(map->sourceTerritory, T(0));
    EXPECT_FALSE(Shown(screen->messageWindow)); // the hint only once
    map->BeginMove();
    Raise(TouchGestures::S().onTap, G(T(5)->get_gameObject()));
    EXPECT_EQ(map->targetTerritory, nullptr);
    EXPECT_EQ(map->orderMode, 1);
    Raise(TouchGestures::S().onTap, G(T(1)->get_gameObject()));
    EXPECT_EQ(map->targetTerritory, T(1));
    EXPECT_TRUE(Shown(screen->movementPanel));
}

// The event system sees the same tap as a pointer click on the territory: with the touch input
// in the scene the tap acts once (selected, not selected and cleared again); without an enabled
// one (a headset's gaze) the click is the tap.
TEST_F(MapTouchInputTest, OneTapActsOnceWhetherTheTouchInputOrThePointerClickTakesIt)
{
    struct Row
    {
        const char* name;
        bool touchInputEnabled;
        bool gesture;
        bool click;
    };
    const Row rows[] = {
        {"gesture and click of one tap", true, true, true},
        {"click alone, touch input enabled", true, false, true},
        {"click alone, touch input disabled", false, false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        map->ClearSelection();
        input->set_enabled(row.touchInputEnabled);
        EXPECT_EQ(MapTouchInput::TakesTaps(), row.touchInputEnabled);
        if (row.gesture)
            Raise(TouchGestures::S().onTap, G(T(0)->get_gameObject()));
        if (row.click)
            T(0)->ReceivePointerClick(nullptr);
        const bool selected = row.gesture || !row.touchInputEnabled;
        EXPECT_EQ(map->sourceTerritory == T(0), selected);
        EXPECT_EQ(T(0)->IsSelected(), selected);
    }
    input->set_enabled(true);
}

// While the fleet view is open its builder has the touches: the map neither selects, pans nor
// zooms under it, and takes them again once the view closes.
TEST_F(MapTouchInputTest, TheOpenFleetViewKeepsEveryGestureFromTheMap)
{
    Game::CampaignMapController::RaiseFleetViewChanged(true);
    const Vector3 before = RigPosition();
    const float zoom = Zoom();
    Raise(TouchGestures::S().onTap, G(T(0)->get_gameObject()));
    Raise(TouchGestures::S().onDrag, G(nullptr, Vector2{40, 0}));
    Raise(TouchGestures::S().onPinchOut, G(nullptr, {}, 30));
    EXPECT_EQ(map->sourceTerritory, nullptr);
    EXPECT_EQ(RigPosition().x, before.x);
    EXPECT_EQ(Zoom(), zoom);
    EXPECT_EQ(input->gestureState, MapTouchInput::kIdle);
    Game::CampaignMapController::RaiseFleetViewChanged(false);
    Raise(TouchGestures::S().onTap, G(T(0)->get_gameObject()));
    EXPECT_EQ(map->sourceTerritory, T(0));
}

TEST_F(MapTouchInputTest, TheControlsComeOnAfterTheOpeningAndTheHandlersLeaveWhenDisabled)
{
    Ref<QuellinEngine::UI::Button> button = screen->commandPanel->AddComponent<QuellinEngine::UI::Button>();
    button->set_enabled(false);
    Run(2.5);
    EXPECT_FALSE(button->get_enabled());
    Run(1.0);
    EXPECT_TRUE(button->get_enabled());
    input->set_enabled(false);
    EXPECT_EQ(TouchGestures::S().onTap, nullptr);
    EXPECT_EQ(TouchGestures::S().onPinchEnd, nullptr);
    input->set_enabled(true);
    EXPECT_NE(TouchGestures::S().onDrag, nullptr);
    EXPECT_EQ(MapTouchInput::S().Instance, input);
}
} // namespace CampaignTest
