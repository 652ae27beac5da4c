// Battle triggers over a small scene: arming and firing on the manager's counters, the chain
// through the trigger event, delays in game time, zone triggers, and the shared result key.
#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/Cameras/Effects/BattleTrigger.h"
#include "Game/Cameras/Effects/EffectNames.h"
#include "Game/Cameras/Effects/Tests/EffectsFixture.h"
#include "Game/Foundation/EventMessenger.h"
#include "Tests/Support/LogRecorder.h"

namespace EffectsTest
{
using Game::BattleTrigger;
using Game::EventMessenger;
using Game::ZoneBattleTrigger;
using QuellinEngine::GameObject;
using System::String;

class BattleTrigger_ : public EffectsScene
{
protected:
    struct Settings
    {
        bool armed = true;
        const char* armKey = "";
        const char* fireKey = "";
        const char* resultKey = "";
        float delay = 0;
        const char* hudMessage = "";
        const char* eventName = "";
    };
    template<class T = BattleTrigger>
    Ref<T> Add(const char* name, const Settings& s)
    {
        Ref<GameObject> holder = Make(name);
        holder->SetActive(false);
        Ref<T> trigger = holder->AddComponent<T>();
        trigger->armed = s.armed;
        trigger->armKey = String::FromUTF8(s.armKey);
        trigger->fireKey = String::FromUTF8(s.fireKey);
        trigger->resultKey = String::FromUTF8(s.resultKey);
        trigger->delay = s.delay;
        trigger->hudMessage = String::FromUTF8(s.hudMessage);
        trigger->eventName = String::FromUTF8(s.eventName);
        holder->SetActive(true);
        return trigger;
    }
    // Enters `key` as the scene's counting code does, then tells the triggers.
    void Count(const char* key, int32_t value = 1)
    {
        manager->objectiveCounters->set_Item(String::FromUTF8(key), value);
        EventMessenger::Broadcast(Game::EffectNames::TriggerEvent(), Game::ListenerRequirement::Optional);
    }
    bool Counted(const char* key) { return manager->objectiveCounters->ContainsKey(String::FromUTF8(key)); }
};

TEST_F(BattleTrigger_, ArmingFiringAndChainingFollowTheCounters)
{
    struct Case
    {
        const char* name;
        Settings settings;
        std::vector<const char*> counts; // counters entered in order, each followed by a broadcast
        bool armOutside;                 // Arm() from outside after the counts, then one broadcast
        bool fired;
        bool result;
    };
    const std::vector<Case> cases = {
        {"fires on its key", {true, "", "go", "done"}, {"go"}, false, true, true},
        {"stays quiet below the threshold", {true, "", "never", "done"}, {"go"}, false, false, false},
        {"unarmed without an arm key: counters never arm it",
         {false, "", "go", "done"},
         {"go", "other"},
         false,
         false,
         false},
        {"unarmed without an arm key: armed from outside", {false, "", "go", "done"}, {"go"}, true, true, true},
        {"fire counter reached while unarmed fires at the first broadcast after arming",
         {false, "arm", "go", "done"},
         {"go", "arm"},
         false,
         true,
         true},
        {"the arm counter alone does not fire", {false, "arm", "go", "done"}, {"arm"}, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager->objectiveCounters->Clear();
        Ref<BattleTrigger> trigger = Add("Trigger", c.settings);
        Frame(); // Start
        for (const char* key : c.counts)
            Count(key);
        if (c.armOutside)
        {
            trigger->Arm();
            EventMessenger::Broadcast(Game::EffectNames::TriggerEvent(), Game::ListenerRequirement::Optional);
        }
        EXPECT_EQ(trigger->fired, c.fired);
        EXPECT_EQ(Counted("done"), c.result);
        QuellinEngine::Object::DestroyImmediate(trigger->get_gameObject());
    }
}

TEST_F(BattleTrigger_, ExecutionLogsCountsWakesTheNextBroadcastsAndShowsTheMessage)
{
    Ref<BattleTrigger> first = Add("First", {true, "", "start", "channel"});
    Ref<BattleTrigger> second =
        Add("Second", {true, "", "channel", "second", 0, "The channel is open", "ChannelEvent"});
    Ref<String> received;
    Ref<Game::MessengerCallback1<Ref<String>>> listener =
        scriptrt::Lambda([&received](Ref<String> key) { received = key; });
    Game::EventMessenger1<Ref<String>>::AddListener("ChannelEvent"_s, listener);
    Frame();
    LogRecorder log;
    Count("start");
    EXPECT_TRUE(first->fired);
    EXPECT_TRUE(second->fired) << "the first trigger's counter woke the second";
    EXPECT_EQ(manager->objectiveCounters->get_Item("channel"_s), 1);
    EXPECT_EQ(manager->objectiveCounters->get_Item("second"_s), 1);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->ToUTF8(), "second");
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"message(The channel is open,1)"});
    EXPECT_EQ(log.Count("[battle] trigger executed counter channel"), 1u);
    EXPECT_EQ(log.Count("[battle] trigger executed counter second"), 1u);
    Game::EventMessenger1<Ref<String>>::RemoveListener("ChannelEvent"_s, listener);
}

TEST_F(BattleTrigger_, AnEmptyResultKeyWakesNoOne)
{
    // The second trigger's key is already counted, but it only looks at a broadcast.
    Ref<BattleTrigger> quiet = Add("Quiet", {true, "", "start", ""});
    manager->objectiveCounters->Add("later"_s, 1);
    Ref<BattleTrigger> waiting = Add("Waiting", {true, "", "later", "after"});
    Frame();
    manager->objectiveCounters->Add("start"_s, 1);
    quiet->OnCountersChanged();
    EXPECT_TRUE(quiet->fired);
    EXPECT_FALSE(waiting->fired);
    EXPECT_FALSE(Counted("after"));
}

TEST_F(BattleTrigger_, ADelayRunsInGameTime)
{
    struct Case
    {
        float delay;
        double before; // seconds stepped after firing while not yet executed
    };
    for (const Case& c : {Case{0.0f, 0.0}, Case{1.5f, 1.4}})
    {
        SCOPED_TRACE(c.delay);
        manager->objectiveCounters->Clear();
        Ref<BattleTrigger> trigger = Add("Delayed", {true, "", "go", "done", c.delay});
        Frame();
        Count("go");
        EXPECT_TRUE(trigger->fired);
        if (c.delay == 0.0f)
        {
            EXPECT_TRUE(Counted("done")) << "executed at once";
        }
        else
        {
            Run(c.before);
            EXPECT_FALSE(Counted("done"));
            Run(0.2);
            EXPECT_TRUE(Counted("done"));
        }
        QuellinEngine::Object::DestroyImmediate(trigger->get_gameObject());
    }
}

TEST_F(BattleTrigger_, AFiredTriggerNeverFiresAgain)
{
    Ref<BattleTrigger> trigger = Add("Once", {true, "", "go", "", 0, "Once only"});
    Frame();
    Count("go");
    Count("go", 2);
    trigger->Disarm();
    trigger->Arm();
    Count("go", 3);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"message(Once only,1)"});
}

TEST_F(BattleTrigger_, ASharedResultKeyKeepsItsValueWarnsOnceAndStillBroadcasts)
{
    Ref<BattleTrigger> a = Add("A", {true, "", "go", "shared"});
    Ref<BattleTrigger> b = Add("B", {true, "", "go", "shared"});
    Ref<BattleTrigger> next = Add("Next", {true, "", "shared", "next"});
    manager->objectiveCounters->Add("shared"_s, 5);
    Frame();
    LogRecorder log;
    manager->objectiveCounters->Add("go"_s, 1);
    a->OnCountersChanged();
    b->OnCountersChanged();
    EXPECT_EQ(manager->objectiveCounters->get_Item("shared"_s), 5);
    EXPECT_EQ(log.Count(kLogTypeWarning, "already counted"), 2u) << "one warning per execution, naming the key";
    EXPECT_EQ(log.Count(kLogTypeWarning, "shared"), 2u);
    EXPECT_TRUE(next->fired) << "the broadcast still went out";
}

TEST_F(BattleTrigger_, AZoneFiresOnceEveryRequiredUnitHasEnteredInAnyOrder)
{
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    for (const std::vector<int>& order : orders)
    {
        SCOPED_TRACE(order[0] * 100 + order[1] * 10 + order[2]);
        manager->objectiveCounters->Clear();
        Ref<ZoneBattleTrigger> zone = Add<ZoneBattleTrigger>("Zone", {true, "", "", "zone"});
        Ref<Game::BattleUnit> units[3] = {Unit("U0"), Unit("U1"), Unit("U2")};
        Ref<Game::BattleUnit> stranger = Unit("Stranger");
        zone->requiredObjects = scriptrt::Array<Ref<QuellinEngine::Transform>>::New(4);
        for (int i = 0; i < 3; ++i)
            (*zone->requiredObjects)[i] = units[i]->get_transform();
        // The fourth entry is left empty: only the set ones count.
        Frame();
        zone->OnTriggerEnter(stranger->GetComponent<QuellinEngine::Collider>());
        zone->OnTriggerEnter(units[order[0]]->GetComponent<QuellinEngine::Collider>());
        zone->OnTriggerEnter(units[order[1]]->GetComponent<QuellinEngine::Collider>());
        EXPECT_FALSE(zone->fired);
        EXPECT_EQ(zone->entered->get_Count(), 3) << "a unit outside the list only adds to the entries";
        zone->OnTriggerEnter(units[order[2]]->GetComponent<QuellinEngine::Collider>());
        EXPECT_TRUE(zone->fired);
        EXPECT_TRUE(Counted("zone"));
        for (auto& u : units)
            QuellinEngine::Object::DestroyImmediate(u->get_gameObject());
        QuellinEngine::Object::DestroyImmediate(stranger->get_gameObject());
        QuellinEngine::Object::DestroyImmediate(zone->get_gameObject());
    }
}

TEST_F(BattleTrigger_, AZoneIgnoresNonUnitsAndUnarmedOrFiredStates)
{
    Ref<ZoneBattleTrigger> zone = Add<ZoneBattleTrigger>("Zone", {false, "", "", "zone"});
    Ref<GameObject> rock = Make("Rock");
    Ref<QuellinEngine::Collider> rockCollider = rock->AddComponent<QuellinEngine::CapsuleCollider>();
    Ref<Game::BattleUnit> ship = Unit("Ship");
    Frame();
    zone->OnTriggerEnter(ship->GetComponent<QuellinEngine::Collider>());
    EXPECT_FALSE(zone->fired) << "unarmed";
    zone->Arm();
    zone->OnTriggerEnter(rockCollider);
    EXPECT_FALSE(zone->fired) << "not a unit";
    zone->OnTriggerEnter(ship->GetComponent<QuellinEngine::Collider>());
    EXPECT_TRUE(zone->fired) << "no required objects: any unit";
    manager->objectiveCounters->Clear();
    zone->OnTriggerEnter(ship->GetComponent<QuellinEngine::Collider>());
    EXPECT_FALSE(Counted("zone")) << "fired once only";
}

TEST_F(BattleTrigger_, DisablingRemovesTheListener)
{
    Ref<BattleTrigger> trigger = Add("Off", {true, "", "go", "done"});
    Frame();
    trigger->get_gameObject()->SetActive(false);
    Count("go");
    EXPECT_FALSE(trigger->fired);
    trigger->get_gameObject()->SetActive(true);
    Count("go");
    EXPECT_TRUE(trigger->fired);
}
} // namespace EffectsTest
