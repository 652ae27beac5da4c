// The battle controls over the HUD's test scene (a real manager with a recording view and fake
// units that record their messages) and a recording camera: cycling the selection, the guards of
// the relays, headings from a drag, the gestures' camera moves, concede and options, the console
// commands the controls register, and the on-screen touch controls the battle scenes give them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Game/BattleFlow/BattleLog.h"
#include "Game/BattleFlow/Hud/Tests/HudFixture.h"
#include "Game/BattleFlow/Notices/ProgressNotices.h"
#include "Game/BattleUnits/AircraftRecords.h"
#include "Game/BattleUnits/Hud/BattleControls.h"
#include "Game/BattleUnits/Hud/HudControlsRelay.h"
#include "Game/BattleUnits/Hud/TurretSlotIcon.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/Foundation/Tests/PlatformFlagsTestAccess.h"
#include "Kits/Packages/Console/CommandConsole.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/Events/PersistentEvent.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Controls/Toggle.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Array.h"
#include "scriptrt/Reflect.h"

namespace ControlsTest
{
using Game::BattleControls;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;
using System::String;

std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

// Records every call into the battle test trace ("camera.MoveTo(100,0,0)"); positions whose x is
// in `refused` are hidden by the fog.
class RecordingCamera : public Game::BattleControlsCamera
{
    SCRIPT_CLASS(RecordingCamera, Game::BattleControlsCamera);

public:
    Ref<scriptrt::Array<float>> refused;
    int32_t refusedCount;

    void MoveTo(Vector3 t) override { Note("MoveTo(" + Number(t.x) + "," + Number(t.y) + "," + Number(t.z) + ")"); }
    void Pan(float x, float y) override { Note("Pan(" + Number(x) + "," + Number(y) + ")"); }
    void Zoom(float amount) override { Note("Zoom(" + Number(amount) + ")"); }
    void SetInputEnabled(bool on) override { Note(std::string("SetInputEnabled(") + (on ? "1" : "0") + ")"); }
    void SetAllowedInput(int32_t mode) override { Note("SetAllowedInput(" + std::to_string(mode) + ")"); }
    bool TryGetRigPosition(Vector3& p) override
    {
        p = Vector3{40, 25, -60};
        return true;
    }
    bool IsPositionAllowed(Vector3 p) override
    {
        for (int32_t i = 0; i < refusedCount; ++i)
            if (p.x == (*refused)[i])
                return false;
        return true;
    }

private:
    static void Note(const std::string& call) { BattleTest::Trace().push_back("camera." + call); }
};

// The companion behaviour of an option toggle.
class ToggleCompanion : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ToggleCompanion, QuellinEngine::CodeBehaviour);
};
} // namespace ControlsTest

SCRIPT_REFLECT(ControlsTest::RecordingCamera, "ControlsTest", SCRIPT_FIELD(refused), SCRIPT_FIELD(refusedCount));
SCRIPT_REFLECT(ControlsTest::ToggleCompanion, "ControlsTest");

namespace ControlsTest
{
using BattleTest::Starting;
using BattleTest::TakeTrace;

class BattleControlsTest : public HudTest::HudScene
{
protected:
    void SetUp() override
    {
        HudScene::SetUp();
        camera = RecordingCamera::New();
        BattleControls::S().camera = camera;
        controlsObject = HudTest::NewObject("Controls", nullptr);
        controls = controlsObject->AddComponent<BattleControls>();
        manager->interactive = true;
        manager->turnTimerPaused = false;
    }
    void TearDown() override
    {
        if (controlsObject != nullptr)
            QuellinEngine::Object::DestroyImmediate(controlsObject);
        controlsObject = nullptr;
        controls = nullptr;
        camera = nullptr;
        BattleControls::S() = {};
        HudScene::TearDown();
    }

    // Units 0..n-1 of player 0 at x = 100 * index, each its own unit id.
    void AddUnits(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<BattleTest::FakeUnit> unit = AddUnit(0, 50 - i, std::string(1, char('A' + i)).c_str());
            unit->data->unitId = i;
            unit->get_transform()->set_position(Vector3{100.0f * i, 0, 0});
        }
    }
    Ref<Game::BattleUnit> UnitOf(int32_t index)
    {
        return manager->units->get_Item(index)->GetComponent<Game::BattleUnit>();
    }
    // "A" for the unit told it is selected, "" for none.
    static std::string SelectedBy(const std::vector<std::string>& trace)
    {
        std::string selected;
        for (const std::string& entry : trace)
            if (entry.size() > 10 && entry.substr(entry.size() - 10) == ".Select(1)")
                selected += entry.substr(0, entry.size() - 10);
        return selected;
    }
    static Ref<TouchControls::Gesture> GestureOf(float dx, float dy, float pinch, Ref<GameObject> picked = nullptr)
    {
        Ref<TouchControls::Gesture> g = TouchControls::Gesture::New();
        g->deltaPosition = QuellinEngine::Vector2{dx, dy};
        g->pinchDelta = pinch;
        g->pickedObject = picked;
        g->touchCount = 1;
        g->tapCount = 1;
        return g;
    }
    static std::string Line(const char* line)
    {
        return CommandConsole::Console::Execute(String::FromUTF8(line))->ToUTF8();
    }

    static inline Ref<RecordingCamera> camera;
    static inline Ref<BattleControls> controls;
    static inline Ref<GameObject> controlsObject;
};

TEST_F(BattleControlsTest, CyclingSelectsTheNextSelectableUnitWrappingRoundAndSkipsTheUnselectable)
{
    enum Skip
    {
        kNone,
        kDestroyed,
        kLeft,
        kFogged
    };
    struct Case
    {
        const char* name;
        int32_t selected; // -1: none
        bool forward;
        std::vector<std::pair<int32_t, Skip>> skipped;
        std::string expected; // "" nothing selected
    };
    const Case cases[] = {
        {"no selection starts at 0", -1, true, {}, "A"},
        {"backward from 0 gives the last", 0, false, {}, "D"},
        {"forward from the last wraps to 0", 3, true, {}, "A"},
        {"forward past a destroyed unit", 1, true, {{2, kDestroyed}}, "D"},
        {"forward past one out of the battle", 1, true, {{2, kLeft}}, "D"},
        {"forward past one in the fog", 1, true, {{2, kFogged}}, "D"},
        {"no selection, unit 0 destroyed", -1, true, {{0, kDestroyed}}, "B"},
        {"backward from 0 past a fogged last", 0, false, {{3, kFogged}}, "C"},
        {"nothing selectable", 1, true, {{0, kDestroyed}, {1, kLeft}, {2, kFogged}, {3, kDestroyed}}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AddUnits(4);
        camera->refused = scriptrt::Array<float>::New(4);
        camera->refusedCount = 0;
        for (auto [index, skip] : c.skipped)
        {
            if (skip == kDestroyed)
                UnitOf(index)->state = Game::BattleUnit::kDestroyed;
            else if (skip == kLeft)
                UnitOf(index)->state = Game::BattleUnit::kLeftBattle;
            else
                (*camera->refused)[camera->refusedCount++] = 100.0f * index;
        }
        if (c.selected >= 0)
            manager->SetSelectedObject(manager->units->get_Item(c.selected));
        TakeTrace();
        controls->CycleSelection(c.forward);
        const std::vector<std::string> trace = TakeTrace();
        EXPECT_EQ(SelectedBy(trace), c.expected);
        const std::vector<std::string> moves = Starting(trace, "camera.MoveTo");
        if (c.expected.empty())
            EXPECT_TRUE(moves.empty());
        else
            EXPECT_EQ(moves,
                      std::vector<std::string>{"camera.MoveTo(" + Number(100.0f * (c.expected[0] - 'A')) + ",0,0)"});
        for (int32_t i = 0; i < manager->units->get_Count(); ++i)
            QuellinEngine::Object::DestroyImmediate(manager->units->get_Item(i));
        manager->units->Clear();
        manager->unitComponents->Clear();
        manager->initiatives->Clear();
        manager->unitsByPlayer->Clear();
        manager->SetSelectedObject(nullptr);
    }
}

// An index outside the list (the peer's own numbering among them) warns once and changes nothing;
// an empty list does too.
TEST_F(BattleControlsTest, IndicesOutsideTheUnitListWarnOnceAndChangeNothing)
{
    struct Case
    {
        const char* name;
        void (*call)(const Ref<BattleControls>&);
    };
    const Case cases[] = {
        {"SelectUnitAt", [](const Ref<BattleControls>& c) { c->SelectUnitAt(5); }},
        {"SelectUnitAt", [](const Ref<BattleControls>& c) { c->SelectUnitAt(-1); }},
        {"SelectUnitIfActive", [](const Ref<BattleControls>& c) { c->SelectUnitIfActive(2); }},
        {"SelectUnitFromNetwork", [](const Ref<BattleControls>& c) { c->SelectUnitFromNetwork(9); }},
    };
    AddUnits(2);
    manager->SetSelectedObject(manager->units->get_Item(1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TakeTrace();
        LogRecorder log;
        c.call(controls);
        EXPECT_EQ(log.Count(kLogTypeWarning, std::string("BattleControls.") + c.name + ": no unit "), 1u);
        EXPECT_TRUE(TakeTrace().empty());
        EXPECT_EQ(manager->selectedObject.object(), manager->units->get_Item(1).object());
    }
    manager->units->Clear();
    LogRecorder log;
    controls->CycleSelection(true);
    EXPECT_EQ(log.Count(kLogTypeWarning, "CycleSelection: the battle has no units"), 1u);
    EXPECT_TRUE(TakeTrace().empty());
}

// The guarded relays do nothing on the opponent's turn, and those that also watch the input block
// do nothing while it holds; the network variants replay the peer's turn unguarded.
TEST_F(BattleControlsTest, GuardedRelaysDoNothingOnTheOpponentsTurnOrWhileInputIsBlocked)
{
    struct Case
    {
        const char* name;
        void (*call)(const Ref<BattleControls>&);
        bool guardsLocalTurn;
        bool guardsInputBlock;
    };
    const Case cases[] = {
        {"TurnRight", [](const Ref<BattleControls>& c) { c->TurnRight(false); }, true, false},
        {"TurnLeft", [](const Ref<BattleControls>& c) { c->TurnLeft(true); }, true, false},
        {"RaiseElevation", [](const Ref<BattleControls>& c) { c->RaiseElevation(false); }, true, false},
        {"LowerElevation", [](const Ref<BattleControls>& c) { c->LowerElevation(true); }, true, false},
        {"SelectUnitAt", [](const Ref<BattleControls>& c) { c->SelectUnitAt(1); }, true, true},
        {"SelectUnitIfActive", [](const Ref<BattleControls>& c) { c->SelectUnitIfActive(1); }, true, false},
        {"CycleSelection", [](const Ref<BattleControls>& c) { c->CycleSelection(true); }, true, true},
        {"EndTurn", [](const Ref<BattleControls>& c) { c->EndTurn(); }, false, true},
        {"OpenPowerUps", [](const Ref<BattleControls>& c) { c->OpenPowerUps(); }, false, true},
    };
    AddUnits(2);
    for (const Case& c : cases)
    {
        for (int blocked = 0; blocked < 2; ++blocked)
        {
            SCOPED_TRACE(std::string(c.name) + (blocked ? " while blocked" : " on the opponent's turn"));
            if (blocked ? !c.guardsInputBlock : !c.guardsLocalTurn)
                continue;
            manager->interactive = blocked == 1;
            manager->inputLocked = blocked == 1;
            manager->SetSelectedObject(manager->units->get_Item(0));
            manager->order.heading = 10;
            manager->order.elevation = 3;
            const int32_t round = manager->roundNumber;
            TakeTrace();
            c.call(controls);
            EXPECT_EQ(TakeTrace(), std::vector<std::string>{});
            EXPECT_EQ(manager->order.heading, 10.0f);
            EXPECT_EQ(manager->order.elevation, 3.0f);
            EXPECT_EQ(manager->selectedObject.object(), manager->units->get_Item(0).object());
            EXPECT_EQ(manager->roundNumber, round);
        }
    }
    manager->inputLocked = false;
    manager->interactive = false;
    controls->SelectUnitFromNetwork(1);
    EXPECT_EQ(manager->selectedObject.object(), manager->units->get_Item(1).object())
        << "the peer's selection is replayed whoever holds the turn";
}

TEST_F(BattleControlsTest, ADragHeadingIsMeasuredClockwiseFromTheDialsUpAxis)
{
    struct Case
    {
        float x, y;
        float low, high;
    };
    const Case cases[] = {
        {0, 50, 0, 0},          // along the up axis
        {50, 0, 90, 90},        // right
        {0, -50, 180, 180},     // down
        {-50, 0, 270, 270},     // left
        {-1, 100, 359.3f, 360}, // a small drag to the other side: just below 360
        {1, 100, 0.5f, 0.65f},  // a small drag to the right
        {-70, -70, 225, 225},   // down and left
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Number(c.x) + "," + Number(c.y));
        const float heading = BattleControls::DragHeading(Vector3{0, 1, 0}, Vector3{c.x, c.y, 0});
        EXPECT_GE(heading, c.low - 0.01f);
        EXPECT_LE(heading, c.high + 0.01f);
        EXPECT_LT(heading, 360.0f);
    }
    EXPECT_EQ(BattleControls::SignedTurn(Vector3{0, 1, 0}, Vector3{1, 0, 0}, Vector3{0, 0, -1}), 1.0f);
    EXPECT_EQ(BattleControls::SignedTurn(Vector3{0, 1, 0}, Vector3{-1, 0, 0}, Vector3{0, 0, -1}), -1.0f);
    EXPECT_EQ(BattleControls::SignedTurn(Vector3{0, 1, 0}, Vector3{0, 2, 0}, Vector3{0, 0, -1}), 0.0f);

    // Through the operation: the origin from a transform (its z dropped), the pointer on screen.
    Ref<GameObject> origin = HudTest::NewObject("Origin", nullptr);
    origin->get_transform()->set_position(Vector3{200, 150, 7});
    controls->SetDragOrigin(origin->get_transform());
    EXPECT_EQ(controls->dragOrigin.z, 0.0f);
    controls->SetHeadingFromScreenPoint(origin, QuellinEngine::Vector2{200, 300});
    EXPECT_EQ(manager->order.heading, 0.0f);
    controls->SetHeadingFromScreenPoint(origin, QuellinEngine::Vector2{100, 150});
    EXPECT_NEAR(manager->order.heading, 270.0f, 0.01f);
    controls->SetHeadingFromStick(origin);
    EXPECT_EQ(manager->order.heading, 0.0f);
}

// A one-finger drag orbits only while no pinch is in progress; a pinch zooms by its delta.
TEST_F(BattleControlsTest, AZoomGestureHoldsTheOrbitUntilItsEnd)
{
    struct Case
    {
        const char* steps; // d drag, i pinch in, o pinch out, e pinch end
        std::vector<std::string> camera;
    };
    const Case cases[] = {
        {"d", {"camera.Pan(3,4)"}},
        {"id", {"camera.Zoom(-12)"}},
        {"od", {"camera.Zoom(12)"}},
        {"ied", {"camera.Zoom(-12)", "camera.Pan(3,4)"}},
        {"ioed", {"camera.Zoom(-12)", "camera.Zoom(12)", "camera.Pan(3,4)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.steps);
        controls->gestureMode = BattleControls::kOrbitMode;
        TakeTrace();
        for (const char* s = c.steps; *s; ++s)
        {
            Ref<TouchControls::Gesture> g = GestureOf(3, 4, 12);
            switch (*s)
            {
                case 'd': controls->OnSwipe(g); break;
                case 'i': controls->OnPinchIn(g); break;
                case 'o': controls->OnPinchOut(g); break;
                default: controls->OnPinchEnd(g); break;
            }
        }
        EXPECT_EQ(TakeTrace(), c.camera);
    }
}

// A tap selects the unit its ray picked, not while the turn banner's start is pending; the
// subscription follows the behaviour's enabled state.
TEST_F(BattleControlsTest, ATapSelectsThePickedUnitOnceTheTurnHasBegun)
{
    AddUnits(2);
    Ref<GameObject> b = manager->units->get_Item(1);
    manager->turnTimerPaused = true;
    TakeTrace();
    controls->OnTap(GestureOf(0, 0, 0, b));
    EXPECT_EQ(SelectedBy(TakeTrace()), "");
    manager->turnTimerPaused = false;
    controls->OnTap(GestureOf(0, 0, 0, nullptr));
    EXPECT_EQ(SelectedBy(TakeTrace()), "");
    controls->OnTap(GestureOf(0, 0, 0, b));
    EXPECT_EQ(SelectedBy(TakeTrace()), "B");

    EXPECT_NE(TouchControls::TouchGestures::S().onTap, nullptr);
    controls->set_enabled(false);
    EXPECT_EQ(TouchControls::TouchGestures::S().onTap, nullptr);
    EXPECT_EQ(TouchControls::TouchGestures::S().onDrag, nullptr);
    EXPECT_EQ(TouchControls::TouchGestures::S().onPinchEnd, nullptr);
    controls->set_enabled(true);
    EXPECT_NE(TouchControls::TouchGestures::S().onPinchIn, nullptr);
}

TEST_F(BattleControlsTest, APowerUpButtonNamedByADigitUsesThatPowerUpAndLettersLogAnError)
{
    Ref<GameObject> two = HudTest::NewObject("2", nullptr);
    Ref<GameObject> letters = HudTest::NewObject("abc", nullptr);
    LogRecorder log;
    controls->UsePowerUpNamed(two);
    // The test player holds none: the manager itself answers for power-up 2.
    EXPECT_EQ(log.Count(kLogTypeWarning, "UsePowerUp: the current player holds no power-up 2"), 1u);
    log.Clear();
    controls->UsePowerUpNamed(letters);
    EXPECT_EQ(log.Count(kLogTypeError, "a power-up button without an index"), 1u);
    EXPECT_EQ(log.Count("UsePowerUp:"), 0u);
}

TEST_F(BattleControlsTest, TheConcedeQuestionFollowsTheGameModeAndABlockedConcedeDoesNothing)
{
    struct Case
    {
        int32_t mode;
        const char* question; // null: no panel
    };
    const Case cases[] = {{0, "Msg_ConcedeCampaign"},
                          {1, "Msg_ConcedeBattle"},
                          {2, "Msg_ConcedeBattle"},
                          {3, "Msg_ConcedeBattle"},
                          {4, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        state->gameMode = c.mode;
        hud->textPanel->SetActive(false);
        hud->optionsWindow->SetActive(true);
        manager->concedeBlocked = true;
        controls->AskConcede();
        EXPECT_FALSE(manager->concedeBlocked);
        EXPECT_FALSE(hud->optionsWindow->get_activeSelf());
        EXPECT_EQ(hud->textPanel->get_activeSelf(), c.question != nullptr);
        if (c.question != nullptr)
        {
            EXPECT_EQ(hud->textPanelText->get_text()->ToUTF8(),
                      Game::BattleHudController::Translate(String::FromUTF8(c.question))->ToUTF8());
        }
    }
    state->gameMode = 1;
    controls->AskConcede();
    manager->concedeBlocked = true;
    controls->ConfirmConcede();
    EXPECT_FALSE(hud->textPanel->get_activeSelf());
    EXPECT_FALSE(manager->gameOver);
    manager->concedeBlocked = false;
    controls->ConfirmConcede();
    EXPECT_TRUE(manager->gameOver);
}

TEST_F(BattleControlsTest, OptionsHoldTheCameraWhileOpenAndATimedActionIsCancelledAtOnce)
{
    TakeTrace();
    controls->ToggleOptions();
    EXPECT_TRUE(hud->optionsWindow->get_activeSelf());
    EXPECT_EQ(Starting(TakeTrace(), "camera."), std::vector<std::string>{"camera.SetInputEnabled(0)"});
    controls->ToggleOptions();
    EXPECT_FALSE(hud->optionsWindow->get_activeSelf());
    EXPECT_EQ(Starting(TakeTrace(), "camera."), std::vector<std::string>{"camera.SetInputEnabled(1)"});
    controls->CloseTextPanel();
    EXPECT_EQ(Starting(TakeTrace(), "camera."), std::vector<std::string>{"camera.SetAllowedInput(3)"});
    controls->ConfirmTarget();
    EXPECT_EQ(Starting(TakeTrace(), "camera."), std::vector<std::string>{"camera.SetAllowedInput(2)"});
    EXPECT_EQ(manager->order.targetPosition.x, 40.0f);
    EXPECT_EQ(manager->order.targetPosition.y, 0.0f);
    EXPECT_EQ(manager->order.targetPosition.z, -60.0f);

    AddUnits(1);
    manager->turnTimerPaused = true; // as the turn's hand-over leaves it
    manager->ShowTurnBanner();
    EXPECT_TRUE(manager->turnTimerPaused);
    TakeTrace();
    controls->CancelTimedAction();
    EXPECT_FALSE(manager->turnTimerPaused);
    const std::vector<std::string> trace = TakeTrace();
    EXPECT_EQ(Starting(trace, "view.HideTurnBanner").size(), 1u);
    EXPECT_EQ(manager->turnTimer, 0.0f);
    Run(3.0);
    EXPECT_TRUE(Starting(TakeTrace(), "view.HideTurnBanner").empty()) << "the banner's own start was dropped";
}

TEST_F(BattleControlsTest, TheMusicSliderAndTheSpeedTogglesApplyAndStoreTheirValues)
{
    const float savedVolume = state->musicVolume;
    const float savedFactor = state->speedFactor;
    HudTest::NewObject("Music", nullptr)->AddComponent<SoundGroups::MusicPlayer>();
    Ref<QuellinEngine::UI::Slider> slider =
        HudTest::NewObject("Volume", nullptr)->AddComponent<QuellinEngine::UI::Slider>();
    slider->set_value(0.25f);
    controls->SetMusicVolume(slider);
    EXPECT_EQ(state->musicVolume, 0.25f);
    EXPECT_EQ(SoundGroups::MusicPlayer::GetMasterVolume(), 0.25f);
    EXPECT_EQ(QuellinEngine::PlayerPrefs::GetFloat("MusicVolume"_s, 1.0f), 0.25f);

    Ref<GameObject> fast = HudTest::NewObject("Fast", nullptr);
    Ref<QuellinEngine::UI::Toggle> toggle = fast->AddComponent<QuellinEngine::UI::Toggle>();
    Ref<ToggleCompanion> companion = fast->AddComponent<ToggleCompanion>();
    struct Case
    {
        int32_t mode;
        bool on;
        bool speedChanges;
        bool companionEnabled;
    };
    const Case cases[] = {{1, true, true, true}, {1, false, false, false}, {3, true, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + (c.on ? " on" : " off"));
        state->gameMode = c.mode;
        state->speedFactor = 0.5f;
        companion->set_enabled(!c.companionEnabled);
        toggle->set_isOn(c.on);
        controls->ApplyOptionToggle(toggle);
        EXPECT_EQ(state->speedFactor != 0.5f, c.speedChanges);
        if (c.speedChanges)
        {
            EXPECT_EQ(state->speedFactor, (*state->speedPresets)[2]);
        }
        if (c.mode != 3)
        {
            EXPECT_EQ(companion->get_enabled(), c.companionEnabled);
        }
        EXPECT_TRUE(toggle->get_enabled()) << "the toggle itself is not its companion";
    }
    state->musicVolume = savedVolume;
    state->speedFactor = savedFactor;
    QuellinEngine::PlayerPrefs::DeleteKey("MusicVolume"_s);
    QuellinEngine::PlayerPrefs::DeleteKey(Game::BattleManager::SpeedPreferenceKey());
}

// The controls' commands exist from wake-up to destruction; each line reaches the operation its
// HUD control uses, arguments are read as the command's types, and every fault is answered.
TEST_F(BattleControlsTest, ConsoleLinesReachTheOperationsWithTheirArgumentsChecked)
{
    AddUnits(3);
    for (const char* command : {"status", "units", "select", "helm", "heading", "power", "turret", "aim", "fire",
                                "endturn", "concede", "screenshot", "quit"})
        EXPECT_TRUE(CommandConsole::Console::HasCommand(String::FromUTF8(command))) << command;

    struct Case
    {
        const char* line;
        std::string answer; // its start
    };
    const Case cases[] = {
        {"select 2", "selected"},
        {"heading 45", "heading 45.00"},
        {"heading -90", "heading 270.00"},
        {"heading 765", "heading 45.00"},
        {"heading", "\"heading\" takes 1"},
        {"heading north", "argument 1 \"north\" is not a number"},
        {"heading 1 2", "\"heading\" takes 1"},
        {"select x", "argument 1 \"x\" is not a whole number"},
        {"aim 10 0.5", "no turret selected"},
        {"aim 10", "\"aim\" takes 2"},
        {"screenshot ../up.png", "refused"},
        {"screenshot a/b.png", "refused"},
        {"screenshot a\\b.png", "refused"},
        {"screenshot ..", "refused"},
        {"nonsense 1", "unknown command \"nonsense\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        const float heading = manager->order.heading;
        const std::string answer = Line(c.line);
        EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << answer;
        // A line that does not fit its command runs nothing.
        if (c.answer[0] == '"' || c.answer.rfind("unknown", 0) == 0 || c.answer.rfind("argument", 0) == 0)
        {
            EXPECT_EQ(manager->order.heading, heading) << answer;
        }
    }

    manager->interactive = false;
    EXPECT_EQ(Line("heading 10"), "not a local turn");
    EXPECT_EQ(manager->order.heading, 45.0f);
    EXPECT_EQ(Line("endturn"), "not a local turn");

    QuellinEngine::Object::DestroyImmediate(controlsObject);
    controlsObject = nullptr;
    EXPECT_FALSE(CommandConsole::Console::HasCommand("heading"_s));
    EXPECT_EQ(Line("heading 45"), "unknown command \"heading\"");
}

// The console's wait goes on once the battle is over or a local turn stands ready.
TEST_F(BattleControlsTest, TheConsoleWaitHoldsUntilALocalTurnStandsReady)
{
    struct Case
    {
        bool interactive, blocked, banner, over;
        bool goesOn;
    };
    const Case cases[] = {
        {true, false, false, false, true}, {false, false, false, false, false}, {true, true, false, false, false},
        {true, false, true, false, false}, {false, true, true, true, true},
    };
    ASSERT_NE(CommandConsole::Console::S().waitCondition, nullptr);
    for (const Case& c : cases)
    {
        manager->interactive = c.interactive;
        manager->inputLocked = c.blocked;
        manager->turnTimerPaused = c.banner;
        manager->gameOver = c.over;
        EXPECT_EQ(CommandConsole::Console::S().waitCondition->Invoke(), c.goesOn)
            << c.interactive << c.blocked << c.banner << c.over;
    }
    manager->gameOver = false;
    manager->inputLocked = false;
    QuellinEngine::Object::DestroyImmediate(controlsObject);
    controlsObject = nullptr;
    EXPECT_FALSE(CommandConsole::Console::S().waitCondition->Invoke()) << "without a battle nothing stands ready";
}

TEST_F(BattleControlsTest, ContinuingAfterTheGameOverStepsThroughTheNoticesBeforeLeaving)
{
    Ref<Game::ProgressNoticeQueue> queue = Game::ProgressNoticeQueue::get_Instance();
    queue->EnqueueRankUp(3);
    queue->EnqueueAchievement(12);
    queue->ShowCurrent(); // the game over shows the first notice
    TakeTrace();
    LogRecorder log; // the menu scene is not part of the tests' data
    struct Press
    {
        int32_t cursorAfter, countAfter;
        bool leaves;
    };
    const Press presses[] = {{1, 2, false}, {0, 0, false}, {0, 0, true}};
    for (const Press& p : presses)
    {
        controls->LeaveOrContinue();
        EXPECT_EQ(queue->cursor, p.cursorAfter);
        EXPECT_EQ(queue->get_Count(), p.countAfter);
        EXPECT_EQ(Starting(TakeTrace(), "view.ShowLoadingIndicator").size(), p.leaves ? 1u : 0u);
    }
    QuellinEngine::Object::DestroyImmediate(queue->get_gameObject());
}

// The console's quit: before the game over only on this device's turn (elsewhere the options'
// notice); after it on any device, as the game-over window's button, its notices first.
TEST_F(BattleControlsTest, TheConsoleQuitLeavesOnTheLocalTurnOrOnceTheBattleIsOverOnAnyDevice)
{
    Ref<Game::ProgressNoticeQueue> queue = Game::ProgressNoticeQueue::get_Instance();
    LogRecorder log; // the menu scene is not part of the tests' data
    struct Case
    {
        bool interactive, over;
        int32_t notices;
        std::string answer;
        bool leaves;
    };
    const Case cases[] = {
        {true, false, 0, "leaving", true},      {false, false, 0, "leave on your turn", false},
        {false, true, 0, "leaving", true},      {true, true, 0, "leaving", true},
        {false, true, 1, "next notice", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer + (c.interactive ? " interactive" : "") + (c.over ? " over" : ""));
        for (int32_t i = 0; i < c.notices; ++i)
            queue->EnqueueRankUp(3 + i);
        if (c.notices > 0)
            queue->ShowCurrent();
        manager->interactive = c.interactive;
        manager->gameOver = c.over;
        TakeTrace();
        EXPECT_EQ(Line("quit"), c.answer);
        EXPECT_EQ(Starting(TakeTrace(), "view.ShowLoadingIndicator").size(), c.leaves ? 1u : 0u);
        while (queue->get_Count() > 0)
            queue->ShowNext();
    }
    manager->gameOver = false;
    manager->interactive = true;
    QuellinEngine::Object::DestroyImmediate(queue->get_gameObject());
}

// The on-screen touch controls are for a screen: the controls' wake-up shows them outside a VR
// build and hides them in one, whichever state the scene left them in.
TEST_F(BattleControlsTest, TheTouchControlsShowOnlyOutsideAVrBuild)
{
    for (bool vrBuild : {false, true})
    {
        SCOPED_TRACE(vrBuild ? "VR build" : "screen build");
        Game::ScopedVrForm form(vrBuild);
        QuellinEngine::Object::DestroyImmediate(controlsObject); // one battle's controls at a time
        Ref<GameObject> touch = HudTest::NewObject("TouchControls", nullptr);
        touch->SetActive(vrBuild);
        controlsObject = HudTest::NewObject("Controls", nullptr);
        controlsObject->SetActive(false);
        controls = controlsObject->AddComponent<BattleControls>();
        controls->touchControlsObject = touch;
        controlsObject->SetActive(true);
        EXPECT_EQ(BattleControls::get_Instance(), controls) << "the wake-up ran";
        EXPECT_EQ(touch->get_activeSelf(), !vrBuild);
        QuellinEngine::Object::DestroyImmediate(touch);
    }
}

// What one button of a scene's touch controls calls, as its source stores it.
struct SceneCall
{
    std::string target, method;
    int32_t mode;
    bool boolArgument;
};

const rapidjson::Value* NamedIn(const rapidjson::Value& list, const std::string& name)
{
    for (const rapidjson::Value& object : list.GetArray())
        if (name == object["name"].GetString())
            return &object;
    return nullptr;
}

const rapidjson::Value* ComponentOf(const rapidjson::Value& object, const char* script)
{
    for (const rapidjson::Value& component : object["components"].GetArray())
        if (component.HasMember("script") && std::string(component["script"].GetString()) == script)
            return &component;
    return nullptr;
}

// The touch controls of the battle scenes written by hand (the map scenes are made from OpenSea's):
// each scene's controls point at them, they draw beneath the HUD's windows on a canvas of their
// own, and pressing each button, with its stored call made into the button's click as a loaded
// scene makes it, zooms, cycles the selection and brings the camera to the selected unit.
TEST_F(BattleControlsTest, TheBattleScenesTouchControlsZoomCycleTheSelectionAndFocusIt)
{
    for (const char* scene : {"OpenSea", "Narrows"})
    {
        SCOPED_TRACE(scene);
        std::ifstream in(std::string(QUELLIN_CONTENT_SOURCES) + "/scenes/" + scene + ".json");
        ASSERT_TRUE(in.good());
        std::stringstream text;
        text << in.rdbuf();
        rapidjson::Document source;
        source.Parse(text.str().c_str());
        ASSERT_FALSE(source.HasParseError());
        const rapidjson::Value& objects = source["objects"];

        const rapidjson::Value* controlsSource = NamedIn(objects, "BattleControls");
        ASSERT_NE(controlsSource, nullptr);
        const rapidjson::Value* behaviour = ComponentOf(*controlsSource, "Game.BattleControls");
        ASSERT_NE(behaviour, nullptr);
        ASSERT_TRUE((*behaviour)["fields"].HasMember("touchControlsObject"));
        EXPECT_STREQ((*behaviour)["fields"]["touchControlsObject"].GetString(), "@scene:/TouchControls");

        const rapidjson::Value* touch = NamedIn(objects, "TouchControls");
        ASSERT_NE(touch, nullptr);
        const rapidjson::Value& canvas = (*touch)["components"][0];
        EXPECT_STREQ(canvas["class"].GetString(), "Canvas");
        EXPECT_LT(canvas["m_SortingOrder"].GetInt(), 0) << "the HUD's windows (order 0) lie over the controls";
        EXPECT_NE(ComponentOf(*touch, "QuellinEngine.UI.GraphicRaycaster"), nullptr) << "its buttons take touches";

        std::map<std::string, SceneCall> buttons;
        for (const rapidjson::Value& child : (*touch)["children"].GetArray())
        {
            const rapidjson::Value* button = ComponentOf(child, "QuellinEngine.UI.Button");
            ASSERT_NE(button, nullptr) << child["name"].GetString();
            const rapidjson::Value& calls = (*button)["fields"]["m_OnClick"]["m_PersistentCalls"]["m_Calls"];
            ASSERT_EQ(calls.Size(), 1u) << child["name"].GetString();
            const rapidjson::Value& args = calls[0]["m_Arguments"];
            buttons[child["name"].GetString()] = {calls[0]["m_Target"].GetString(),
                                                  calls[0]["m_MethodName"].GetString(), calls[0]["m_Mode"].GetInt(),
                                                  args.HasMember("m_BoolArgument") && args["m_BoolArgument"].GetBool()};
        }
        EXPECT_EQ(buttons.size(), 5u);

        AddUnits(3);
        manager->SetSelectedObject(nullptr);
        camera->refused = scriptrt::Array<float>::New(1);
        camera->refusedCount = 0;
        struct Press
        {
            const char* button;
            int32_t selectedBefore; // the manager's selected unit, -1 none
            std::string selected;   // the unit told it is selected, "" none
            std::vector<std::string> camera;
        };
        const Press presses[] = {
            {"Next", -1, "A", {"camera.MoveTo(0,0,0)"}},      // nothing selected: the search starts at the first
            {"Next", 0, "B", {"camera.MoveTo(100,0,0)"}},     // on to the next
            {"Previous", 1, "A", {"camera.MoveTo(0,0,0)"}},   // back
            {"Previous", 0, "C", {"camera.MoveTo(200,0,0)"}}, // round to the last
            {"Focus", 2, "", {"camera.MoveTo(200,0,0)"}},     // the camera to the selected unit
            {"Focus", -1, "", {}},                            // nothing selected: the camera stays
            {"ZoomIn", -1, "", {"camera.Zoom(500)"}},         // closer
            {"ZoomOut", -1, "", {"camera.Zoom(-500)"}},       // farther
        };
        for (const Press& p : presses)
        {
            SCOPED_TRACE(std::string(p.button) + " from " + std::to_string(p.selectedBefore));
            ASSERT_EQ(buttons.count(p.button), 1u);
            manager->SetSelectedObject(p.selectedBefore < 0 ? nullptr : manager->units->get_Item(p.selectedBefore));
            const SceneCall& call = buttons[p.button];
            EXPECT_EQ(call.target, "@scene:/BattleControls#Game.BattleControls");
            Ref<GameObject> holder = HudTest::NewObject(p.button, nullptr);
            Ref<QuellinEngine::UI::Button> button = holder->AddComponent<QuellinEngine::UI::Button>();
            Ref<QuellinEngine::Events::SerializedListener> listener = QuellinEngine::Events::SerializedListener::New();
            listener->Set(controls, String::FromUTF8(call.method),
                          QuellinEngine::Events::SerializedListenerMode(call.mode),
                          QuellinEngine::Events::ListenerCallState::RuntimeOnly);
            listener->get_arguments()->set_boolArgument(call.boolArgument);
            button->get_onClick()->get_persistentListeners()->get_listeners()->Add(listener);
            button->get_onClick()->DirtySerializedListeners();
            TakeTrace();
            button->FireClick();
            const std::vector<std::string> trace = TakeTrace();
            EXPECT_EQ(SelectedBy(trace), p.selected);
            EXPECT_EQ(Starting(trace, "camera."), p.camera);
            QuellinEngine::Object::DestroyImmediate(holder);
        }
        for (int32_t i = 0; i < manager->units->get_Count(); ++i)
            QuellinEngine::Object::DestroyImmediate(manager->units->get_Item(i));
        manager->units->Clear();
        manager->unitComponents->Clear();
        manager->initiatives->Clear();
        manager->unitsByPlayer->Clear();
        manager->SetSelectedObject(nullptr);
    }
}

// Power-ups played through the HUD's controls as touches reach them: the power-up button opens
// the list, a touch on an entry chooses it, a place is aimed at with the camera (the rig's point
// on the water) or a unit tapped, and Launch or Confirm carries it out; Cancel puts it back.
class BattleControlsPowerUpTest : public BattleControlsTest
{
protected:
    void SetUp() override
    {
        BattleControlsTest::SetUp();
        savedArea = Game::ShipHull::T().fallbackArea;
        Game::ShipHull::T().fallbackArea = QuellinEngine::Vector2{1000, 800};
        relay = HudTest::NewObject("Relay", nullptr)->AddComponent<Game::HudControlsRelay>();
        own = AddUnit(0, 50, "Own");
        enemy = AddUnit(1, 40, "Enemy");
        own->data->unitId = 0;
        enemy->data->unitId = 1;
        manager->activeUnit = own->get_gameObject();
        manager->currentPlayer = 0;
        log = Game::BattleLog::New();
        log->Attach(manager);
    }
    void TearDown() override
    {
        log->Detach();
        log = nullptr;
        QuellinEngine::Object::DestroyImmediate(relay->get_gameObject());
        relay = nullptr;
        own = enemy = nullptr;
        Game::ShipHull::T().fallbackArea = savedArea;
        BattleControlsTest::TearDown();
    }
    // A power-up of `kind` held by player 0, as a ship's pick-up leaves it.
    Ref<Game::PowerUp> Held(int32_t kind)
    {
        Ref<Game::PowerUp> crate = HudTest::NewObject("Crate", nullptr)->AddComponent<Game::PowerUp>();
        crate->kind = kind;
        manager->CollectPowerUp(crate);
        crate->get_gameObject()->SetActive(false);
        return crate;
    }
    int32_t HeldCount()
    {
        auto list = PlayerAt(0)->powerUps;
        return list == nullptr ? 0 : list->get_Count();
    }
    // The power-up button, then the list's first entry.
    void Choose()
    {
        relay->OpenPowerUps();
        ASSERT_EQ(hud->powerUpButtons->get_Count(), HeldCount());
        (*hud->powerUpButtons)[0]->GetComponent<QuellinEngine::UI::Button>()->get_onClick()->Invoke();
    }
    // The camera over `point`, or a tap on `unit` (which selects itself, as a unit does).
    void Aim(QuellinEngine::Vector3 point, const Ref<Game::BattleUnit>& unit)
    {
        view->hasRig = true;
        view->rig = point;
        if (unit == nullptr)
            return;
        controls->OnTap(GestureOf(0, 0, 0, unit->get_gameObject()));
        unit->selection.selectedObject = unit->get_gameObject();
        unit->selection.unit = Ref<QuellinEngine::CodeBehaviour>(unit);
        unit->Game::BattleUnit::Select(true);
    }
    std::vector<std::string> PowerUpLines(const LogRecorder& recorder)
    {
        std::vector<std::string> lines;
        for (const std::string& m : recorder.Messages())
            if (m.find("[battle] power-up") != std::string::npos ||
                m.find("[battle] order power-up") != std::string::npos)
                lines.push_back(m.substr(m.find("[battle] ")));
        return lines;
    }

    static inline Ref<Game::HudControlsRelay> relay;
    static inline Ref<BattleTest::FakeUnit> own, enemy;
    static inline Ref<Game::BattleLog> log;
    QuellinEngine::Vector2 savedArea;
};

TEST_F(BattleControlsPowerUpTest, EveryKindIsChosenAimedAndCarriedOutByTouch)
{
    struct Case
    {
        int32_t kind;
        bool place;        // aimed at a place (else at a unit)
        bool bearing;      // Launch (the strike's controls) rather than Confirm
        const char* unit;  // the unit tapped: "own", "enemy" or none
        const char* order; // the order line's target
    };
    const Case cases[] = {
        {Game::PowerUp::kAirStrike, true, true, "", "(300.0, 0.0, -200.0)"},
        {Game::PowerUp::kDropObject, true, false, "", "(300.0, 0.0, -200.0)"},
        {Game::PowerUp::kSabotage, false, false, "enemy", "unit 1"},
        {Game::PowerUp::kRadar, false, false, "own", "unit 0"},
        {Game::PowerUp::kRepair, false, false, "own", "unit 0"},
        {Game::PowerUp::kFlyover, true, false, "", "(300.0, 0.0, -200.0)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        own->state = enemy->state = 0;
        own->data->health = 50;
        Ref<Game::PowerUp> held = Held(c.kind);
        LogRecorder recorder;
        Choose();
        EXPECT_FALSE(hud->powerUpListPanel->get_activeSelf()) << "the list closes";
        EXPECT_TRUE(hud->powerUpInfoPanel->get_activeSelf());
        EXPECT_EQ(manager->order.kind, Game::OrderPackage::kPowerUp);
        EXPECT_EQ(manager->selectedPowerUp.object(), held.object());
        // What the chosen kind aims with, before it is aimed.
        EXPECT_TRUE(hud->specialControlsPanel->get_activeSelf());
        EXPECT_EQ(hud->specialSubPanelA->get_activeSelf(), c.place) << "Target";
        EXPECT_EQ(hud->specialSubPanelB->get_activeSelf(), c.place && c.bearing) << "Launch";
        EXPECT_EQ(hud->specialSubPanelBAlt->get_activeSelf(), c.place && !c.bearing) << "Confirm";
        Ref<BattleTest::FakeUnit> tapped = std::string(c.unit) == "own"     ? own
                                           : std::string(c.unit) == "enemy" ? enemy
                                                                            : nullptr;
        Aim(QuellinEngine::Vector3{300, 0, -200}, tapped);
        if (c.place)
        {
            relay->MarkTarget();
        }
        else
        {
            EXPECT_TRUE(hud->specialSubPanelBAlt->get_activeSelf()) << "a tapped unit may be confirmed";
        }
        relay->Fire();
        EXPECT_EQ(HeldCount(), 0) << "used up";
        EXPECT_FALSE(hud->specialControlsPanel->get_activeSelf());
        EXPECT_FALSE(hud->powerUpInfoPanel->get_activeSelf());
        const std::string kind = std::to_string(c.kind);
        EXPECT_EQ(PowerUpLines(recorder), (std::vector<std::string>{"[battle] power-up chosen player 0 kind " + kind,
                                                                    "[battle] order power-up kind " + kind +
                                                                        " heading 0.0 power 0.00 target " + c.order}));
        EXPECT_EQ(enemy->state, c.kind == Game::PowerUp::kSabotage ? Game::BattleUnit::kOutOfAction : 0) << "sabotaged";
        EXPECT_EQ(own->data->health, c.kind == Game::PowerUp::kRepair ? 100 : 50) << "repaired";
    }
}

TEST_F(BattleControlsPowerUpTest, AnAimOutsideTheAreaOrAtTheWrongUnitIsRefusedAndThePowerUpKept)
{
    struct Case
    {
        int32_t kind;
        QuellinEngine::Vector3 point;
        const char* unit; // the unit tapped: "own", "enemy", "sunk" (own, destroyed) or none
        const char* term;
    };
    const Case cases[] = {
        {Game::PowerUp::kAirStrike, {1200, 0, 0}, "", "PowerUpRefused_OutsideArea"},
        {Game::PowerUp::kDropObject, {0, 0, -900}, "", "PowerUpRefused_OutsideArea"},
        {Game::PowerUp::kFlyover, {-1001, 0, 799}, "", "PowerUpRefused_OutsideArea"},
        {Game::PowerUp::kSabotage, {0, 0, 0}, "own", "PowerUpRefused_EnemyTarget"},
        {Game::PowerUp::kSabotage, {0, 0, 0}, "", "PowerUpRefused_EnemyTarget"},
        {Game::PowerUp::kRadar, {0, 0, 0}, "enemy", "PowerUpRefused_OwnTarget"},
        {Game::PowerUp::kRepair, {0, 0, 0}, "enemy", "PowerUpRefused_OwnTarget"},
        {Game::PowerUp::kRepair, {0, 0, 0}, "sunk", "PowerUpRefused_OwnTarget"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.unit);
        own->state = enemy->state = 0;
        own->data->health = 50;
        Held(c.kind);
        LogRecorder recorder;
        Choose();
        const std::string unit = c.unit;
        if (unit == "sunk")
            own->state = Game::BattleUnit::kDestroyed;
        Aim(c.point, unit == "enemy" ? enemy : unit.empty() ? nullptr : own);
        hud->HideMessage();
        relay->Fire();
        EXPECT_EQ(HeldCount(), 1) << "kept";
        EXPECT_EQ(manager->order.kind, Game::OrderPackage::kPowerUp) << "still aiming";
        EXPECT_TRUE(hud->messageWindow->get_activeSelf());
        EXPECT_EQ(hud->messageText->get_text()->ToUTF8(), c.term);
        EXPECT_EQ(own->data->health, 50);
        EXPECT_EQ(enemy->state, 0);
        const std::string kind = std::to_string(c.kind);
        EXPECT_EQ(PowerUpLines(recorder), (std::vector<std::string>{"[battle] power-up chosen player 0 kind " + kind,
                                                                    "[battle] power-up refused player 0 kind " + kind +
                                                                        " \"" + c.term + "\""}));
        // Put back, for the next case.
        relay->CancelOrder();
        EXPECT_EQ(manager->order.kind, Game::OrderPackage::kNothing);
        PlayerAt(0)->powerUps->Clear();
    }
}

TEST_F(BattleControlsPowerUpTest, CancelPutsTheChosenPowerUpBack)
{
    Ref<Game::PowerUp> held = Held(Game::PowerUp::kRepair);
    LogRecorder recorder;
    Choose();
    EXPECT_TRUE(held->active);
    relay->CancelOrder();
    EXPECT_EQ(HeldCount(), 1);
    EXPECT_FALSE(held->active);
    EXPECT_EQ(manager->order.kind, Game::OrderPackage::kNothing);
    EXPECT_FALSE(hud->specialControlsPanel->get_activeSelf());
    EXPECT_FALSE(hud->powerUpInfoPanel->get_activeSelf());
    EXPECT_EQ(PowerUpLines(recorder), (std::vector<std::string>{"[battle] power-up chosen player 0 kind 5",
                                                                "[battle] power-up cancelled player 0 kind 5"}));
    // Chosen again from the list, it is used.
    Choose();
    Aim(QuellinEngine::Vector3{}, own);
    relay->Fire();
    EXPECT_EQ(HeldCount(), 0);
}

// A carrier's strike by touch: the fire order's launcher button chooses the launcher (its panel:
// commands and figures), Strike chooses the strike at a point (the compass for its bearing,
// Target and Launch), the view's centre is marked and Launch sends the flight there.
TEST_F(BattleControlsPowerUpTest, ACarriersStrikeIsChosenAimedAndLaunchedByTouch)
{
    Ref<GameObject> mount = HudTest::NewObject("Hangar", own->get_transform());
    Ref<Game::AircraftLauncher> hangar = mount->AddComponent<Game::AircraftLauncher>();
    Ref<Game::AircraftData> aircraft = Game::AircraftData::New();
    aircraft->kind = 3;
    aircraft->condition = Game::WeaponData::kIntact;
    aircraft->health = aircraft->maxHealth = 80;
    hangar->data = aircraft;
    own->aircraftLaunchers = scriptrt::Array<Ref<Game::AircraftLauncher>>::New(1);
    (*own->aircraftLaunchers)[0] = hangar;
    own->data->maxAircraftLaunches = 1;
    manager->SetSelectedObject(own->get_gameObject());
    manager->order.kind = Game::OrderPackage::kTurretAim;
    // The fire order's buttons, as the unit shows them.
    Ref<Game::BattleHudView> hudView = Game::BattleHudView::New();
    hudView->hud = hud;
    Ref<Game::IBattleView>(hudView)->ShowWeaponButtons(own->get_gameObject());
    Ref<Game::IBattleView>(hudView)->ShowAircraftButtons(own->get_gameObject(), true);
    ASSERT_EQ(hud->weaponButtons->get_Count(), 2);
    LogRecorder recorder;

    (*hud->weaponButtons)[1]->GetComponent<Game::TurretSlotIcon>()->OnClick();
    EXPECT_EQ(manager->order.kind, Game::OrderPackage::kLauncher);
    EXPECT_EQ(manager->selectedWeapon.object(), mount.object());
    EXPECT_TRUE(hud->specialObjectPanel->get_activeSelf()) << "the launcher's commands";
    EXPECT_TRUE(hud->specialSubA->get_activeSelf()) << "dive bombers strike";
    EXPECT_TRUE(hud->specialPanel->get_activeSelf());
    EXPECT_EQ(hud->specialStateText->get_text()->ToUTF8(), "Weapon_Ready");

    relay->SpecialCommandA();
    EXPECT_EQ(hangar->launchMode, Game::AircraftLauncher::kStrike);
    EXPECT_FALSE(hud->specialObjectPanel->get_activeSelf());
    EXPECT_TRUE(hud->compassRoot->get_activeSelf()) << "the strike's bearing";
    EXPECT_TRUE(hud->specialSubPanelA->get_activeSelf()) << "Target";
    EXPECT_TRUE(hud->specialSubPanelB->get_activeSelf()) << "Launch";
    EXPECT_EQ(hud->specialStateText->get_text()->ToUTF8(), "Weapon_Busy");

    Aim(QuellinEngine::Vector3{300, 0, -200}, nullptr);
    relay->MarkTarget();
    BattleTest::TakeTrace();
    relay->Fire();
    std::vector<std::string> lines;
    for (const std::string& m : recorder.Messages())
        if (m.find("[battle] order") != std::string::npos)
            lines.push_back(m.substr(m.find("[battle] ")));
    EXPECT_EQ(lines,
              std::vector<std::string>{"[battle] order launch heading 0.0 power 0.00 target (300.0, 0.0, -200.0)"});
    EXPECT_EQ(Starting(TakeTrace(), "Own.ExecuteWeaponOrder"),
              std::vector<std::string>{"Own.ExecuteWeaponOrder(" + std::to_string(Game::OrderPackage::kLauncher) + ")"})
        << "the carrier is told to launch";
}
} // namespace ControlsTest
