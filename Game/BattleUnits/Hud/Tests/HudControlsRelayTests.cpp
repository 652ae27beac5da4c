// The HUD's controls reach the battle: the relay on the HUD's root hands each action to the
// scene's battle controls (nothing without them), and the project's HUD prefab wires its order
// buttons, fire button, throttle, compass and options window to the relay's methods, each of
// which exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <rapidjson/document.h>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Hud/Tests/HudFixture.h"
#include "Game/BattleUnits/Hud/BattleControls.h"
#include "Game/BattleUnits/Hud/HudControlsRelay.h"
#include "Game/BattleUnits/ShipHull.h"
#include "scriptrt/Reflect.h"

namespace
{
using Game::BattleControls;
using Game::HudControlsRelay;
using Game::OrderPackage;
using scriptrt::Ref;

class HudControlsRelayTest : public HudTest::HudScene
{
protected:
    void SetUp() override
    {
        HudScene::SetUp();
        relay = HudTest::NewObject("Relay", nullptr)->AddComponent<HudControlsRelay>();
        manager->interactive = true;
        manager->turnTimerPaused = false;
        Ref<BattleTest::FakeUnit> unit = AddUnit(0, 50, "A");
        unit->data->unitId = 0;
        manager->SetSelectedObject(manager->units->get_Item(0));
    }
    void TearDown() override
    {
        if (controls != nullptr)
            QuellinEngine::Object::DestroyImmediate(controls->get_gameObject());
        controls = nullptr;
        relay = nullptr;
        BattleControls::S() = {};
        HudScene::TearDown();
    }
    void AddControls() { controls = HudTest::NewObject("Controls", nullptr)->AddComponent<BattleControls>(); }

    static inline Ref<HudControlsRelay> relay;
    static inline Ref<BattleControls> controls;
};

TEST_F(HudControlsRelayTest, OrdersReachTheBattleOnlyThroughTheScenesControls)
{
    // Without battle controls in the scene the relay changes nothing.
    manager->order.kind = OrderPackage::kTurretAim;
    relay->MoveOrder();
    EXPECT_EQ(manager->order.kind, OrderPackage::kTurretAim);

    AddControls();
    relay->MoveOrder();
    EXPECT_EQ(manager->order.kind, OrderPackage::kShipMove) << "Move takes the selected ship's helm";
    // At the helm without power the order is refused with the set-power message: Move carried it out.
    manager->order.power = 0;
    BattleTest::TakeTrace();
    relay->MoveOrder();
    std::vector<std::string> trace = BattleTest::TakeTrace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "view.ShowSetPowerMessage"), trace.end())
        << ::testing::PrintToString(trace);
    EXPECT_EQ(manager->order.kind, OrderPackage::kShipMove);

    relay->FireOrder();
    EXPECT_EQ(manager->order.kind, OrderPackage::kTurretAim) << "Fire asks for one of its turrets";
    EXPECT_EQ(manager->selectedWeapon, nullptr);
    BattleTest::TakeTrace();
    relay->Fire();
    trace = BattleTest::TakeTrace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "view.ShowChooseTurretMessage"), trace.end())
        << ::testing::PrintToString(trace);
    // While an order runs (input blocked) or on the opponent's turn the order buttons give none.
    for (const bool blocked : {true, false})
    {
        SCOPED_TRACE(blocked ? "input blocked" : "the opponent's turn");
        manager->inputLocked = blocked;
        manager->interactive = blocked;
        manager->order.kind = OrderPackage::kShipMove;
        BattleTest::TakeTrace();
        relay->MoveOrder();
        relay->Fire();
        relay->FireOrder();
        relay->MarkTarget();
        relay->CancelOrder();
        EXPECT_EQ(BattleTest::TakeTrace(), std::vector<std::string>{});
        EXPECT_EQ(manager->order.kind, OrderPackage::kShipMove);
    }
    manager->inputLocked = false;
    manager->interactive = true;
    relay->EndTurn();
    trace = BattleTest::TakeTrace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "view.ResetOrderControls"), trace.end())
        << "End turn hands the turn on: " << ::testing::PrintToString(trace);
}

// The depth buttons step the diving ship's request by its own rules to the pressed level, and
// the HUD shows the request; a level out of reach from the ship's depth leaves it.
TEST_F(HudControlsRelayTest, DepthButtonsRequestTheLevelTheShipCanReach)
{
    Ref<QuellinEngine::GameObject> object = HudTest::NewObject("Diver", nullptr);
    Ref<Game::ShipHull> ship = object->AddComponent<Game::ShipHull>();
    ship->data = Game::ShipData::New();
    ship->data->canDive = true;
    manager->SetSelectedObject(object);
    AddControls();
    struct Case
    {
        int32_t depth, pressed, requested;
    };
    const Case cases[] = {{0, 1, 1}, {0, 2, 0}, {0, 0, 0}, {1, 0, 0}, {1, 2, 2}, {2, 1, 1}, {2, 0, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "at depth " << c.depth << " pressing " << c.pressed);
        ship->depth = c.depth;
        manager->requestedDepth = c.depth;
        relay->RequestDepth(c.pressed);
        EXPECT_EQ(manager->requestedDepth, c.requested);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ((*hud->depthButtonGraphics)[i]->get_color().r, i == c.requested ? 1.0f : 0.5f) << i;
    }
    // A ship that cannot dive, and the opponent's turn, take no request.
    manager->requestedDepth = 0;
    ship->depth = 0;
    manager->interactive = false;
    relay->RequestDepth(1);
    EXPECT_EQ(manager->requestedDepth, 0);
    manager->interactive = true;
    ship->data->canDive = false;
    relay->RequestDepth(1);
    EXPECT_EQ(manager->requestedDepth, 0);
}

// All and One set the battle option; pressing the chosen one again keeps it.
TEST_F(HudControlsRelayTest, BattleOptionButtonsSetTheOptionOnce)
{
    AddControls();
    manager->order.extraFlag = false;
    for (const bool on : {true, true, false, false, true})
    {
        relay->SetBattleOption(on);
        EXPECT_EQ(manager->order.extraFlag, on);
        EXPECT_EQ(hud->optionButtonOn->get_color().r, on ? 1.0f : 0.5f);
    }
}

// The stored calls of one control of the HUD prefab: "method" or "method(object)".
std::string CallsOf(const rapidjson::Value& object, const char* script, const char* eventName)
{
    std::string calls;
    for (const rapidjson::Value& component : object["components"].GetArray())
    {
        if (!component.HasMember("script") || std::string(component["script"].GetString()) != script)
            continue;
        const rapidjson::Value& fields = component["fields"];
        auto add = [&](const rapidjson::Value& event) {
            for (const rapidjson::Value& call : event["m_PersistentCalls"]["m_Calls"].GetArray())
                calls += std::string(calls.empty() ? "" : " ") + call["m_MethodName"].GetString();
        };
        if (std::string(script) == "QuellinEngine.EventSystems.EventTrigger")
            for (const rapidjson::Value& entry : fields["m_Delegates"].GetArray())
                add(entry["callback"]);
        else if (fields.HasMember(eventName))
            add(fields[eventName]);
    }
    return calls;
}

const rapidjson::Value* Child(const rapidjson::Value& object, const std::string& path)
{
    const rapidjson::Value* at = &object;
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');)
    {
        const rapidjson::Value* next = nullptr;
        if (at->HasMember("children"))
            for (const rapidjson::Value& child : (*at)["children"].GetArray())
                if (part == child["name"].GetString())
                    next = &child;
        if (next == nullptr)
            return nullptr;
        at = next;
    }
    return at;
}

TEST(HudControlsRelay, TheHudPrefabWiresItsControlsToMethodsTheRelayHas)
{
    std::ifstream in(std::string(QUELLIN_CONTENT_SOURCES) + "/prefabs/hud/BattleHud.json");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document prefab;
    prefab.Parse(text.str().c_str());
    ASSERT_FALSE(prefab.HasParseError());
    const rapidjson::Value& root = prefab["objects"][0];
    struct Case
    {
        const char* path;
        const char* script;
        const char* event;
        const char* calls;
    };
    const Case cases[] = {
        {"Controls/OrderButtons/Move", "QuellinEngine.UI.Button", "m_OnClick", "MoveOrder"},
        {"Controls/OrderButtons/Fire", "QuellinEngine.UI.Button", "m_OnClick", "FireOrder"},
        {"Controls/OrderButtons/EndTurn", "QuellinEngine.UI.Button", "m_OnClick", "EndTurn"},
        {"Controls/FireButton", "QuellinEngine.UI.Button", "m_OnClick", "Fire"},
        {"Controls/Throttle", "QuellinEngine.UI.Slider", "m_OnValueChanged", "ApplyThrottle"},
        {"Compass", "QuellinEngine.EventSystems.EventTrigger", "", "BeginHeadingDrag SetHeadingFromDial"},
        {"PowerUpButton", "QuellinEngine.UI.Button", "m_OnClick", "OpenPowerUps"},
        {"Options/Music", "QuellinEngine.UI.Slider", "m_OnValueChanged", "SetMusicVolume"},
        {"Options/Slow", "QuellinEngine.UI.Toggle", "m_OnValueChanged", "ApplyOptionToggle"},
        {"Options/Normal", "QuellinEngine.UI.Toggle", "m_OnValueChanged", "ApplyOptionToggle"},
        {"Options/Fast", "QuellinEngine.UI.Toggle", "m_OnValueChanged", "ApplyOptionToggle"},
        {"OptionsButton", "QuellinEngine.UI.Button", "m_OnClick", "ToggleOptions"},
        {"Options/Resume", "QuellinEngine.UI.Button", "m_OnClick", "ToggleOptions"},
        {"Options/OfflineOnly/Rules", "QuellinEngine.UI.Button", "m_OnClick", "OpenRulesPanel"},
        {"Options/Mode/Leave", "QuellinEngine.UI.Button", "m_OnClick", "ExitBattle"},
        {"Options/Concede", "QuellinEngine.UI.Button", "m_OnClick", "AskConcede"},
        {"TextPanel/Confirm", "QuellinEngine.UI.Button", "m_OnClick", "ConfirmConcede"},
        {"TextPanel/Cancel", "QuellinEngine.UI.Button", "m_OnClick", "CloseTextPanel"},
        {"Rules/Close", "QuellinEngine.UI.Button", "m_OnClick", "CloseRulesPanel"},
        {"Controls/Depth/Surface", "QuellinEngine.UI.Button", "m_OnClick", "RequestDepth"},
        {"Controls/Depth/Shallow", "QuellinEngine.UI.Button", "m_OnClick", "RequestDepth"},
        {"Controls/Depth/Deep", "QuellinEngine.UI.Button", "m_OnClick", "RequestDepth"},
        {"SpecialObject/Strike", "QuellinEngine.UI.Button", "m_OnClick", "SpecialCommandA"},
        {"SpecialObject/Patrol", "QuellinEngine.UI.Button", "m_OnClick", "SpecialCommandB"},
        {"SpecialObject/Flyover", "QuellinEngine.UI.Button", "m_OnClick", "SpecialCommandC"},
        {"Controls/SpecialControls/SubA", "QuellinEngine.UI.Button", "m_OnClick", "MarkTarget"},
        {"Controls/SpecialControls/SubB", "QuellinEngine.UI.Button", "m_OnClick", "Fire"},
        {"Controls/SpecialControls/SubBAlt", "QuellinEngine.UI.Button", "m_OnClick", "Fire"},
        {"Controls/SpecialControls/Cancel", "QuellinEngine.UI.Button", "m_OnClick", "CancelOrder"},
        {"Controls/OptionOn", "QuellinEngine.UI.Button", "m_OnClick", "SetBattleOption"},
        {"Controls/OptionOff", "QuellinEngine.UI.Button", "m_OnClick", "SetBattleOption"},
    };
    Ref<System::Type> type = scriptrt::typeof<HudControlsRelay>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const rapidjson::Value* control = Child(root, c.path);
        ASSERT_NE(control, nullptr);
        const std::string calls = CallsOf(*control, c.script, c.event);
        EXPECT_EQ(calls, c.calls);
        std::istringstream names(calls);
        for (std::string name; names >> name;)
            EXPECT_NE(type->GetMethod(System::String::FromUTF8(name)), nullptr) << name;
    }
    // The battle takes the chosen speed from the toggle's object name: a toggle named otherwise
    // would change nothing.
    const rapidjson::Value* controller = nullptr;
    for (const rapidjson::Value& component : root["components"].GetArray())
        if (component.HasMember("script") && std::string(component["script"].GetString()) == "Game.BattleHudController")
            controller = &component["fields"];
    ASSERT_NE(controller, nullptr);
    const rapidjson::Value& toggles = (*controller)["tempoToggles"];
    ASSERT_EQ(toggles.Size(), 3u);
    for (rapidjson::SizeType i = 0; i < toggles.Size(); ++i)
    {
        const std::string name = Game::BattleManager::SpeedOptionText(int32_t(i))->ToUTF8();
        EXPECT_NE(std::string(toggles[i].GetString()).find("/Options/" + name + "#"), std::string::npos)
            << toggles[i].GetString();
        EXPECT_NE(Child(root, "Options/" + name), nullptr) << name;
    }
}
} // namespace
