#include "Game/Cameras/Effects/BattleTrigger.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/GameLog.h"
#include "Game/Cameras/Effects/EffectNames.h"
#include "Game/Foundation/EventMessenger.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void BattleTrigger::ctor()
{
    armed = true;
    armThreshold = 1.0f;
    fireThreshold = 1.0f;
}

void BattleTrigger::Start()
{
    if (armed)
        Arm();
    // The HUD's start hook does nothing in this game.
}

void BattleTrigger::OnEnable()
{
    Ref<MessengerCallback> callback = scriptrt::Bind<&BattleTrigger::OnCountersChanged>(this);
    listener = callback;
    EventMessenger::AddListener(EffectNames::TriggerEvent(), callback);
}

void BattleTrigger::OnDisable()
{
    if (listener == nullptr)
        return;
    Ref<MessengerCallback> callback = scriptrt::Cast<MessengerCallback>(listener);
    listener = nullptr;
    EventMessenger::RemoveListener(EffectNames::TriggerEvent(), callback);
}

bool BattleTrigger::ReadCounter(const Ref<String>& key, float& value)
{
    if (String::IsNullOrEmpty(key))
        return false;
    Ref<BattleManager> battle = BattleManager::Existing();
    if (battle == nullptr || battle->objectiveCounters == nullptr)
        return false;
    int32_t count = 0;
    if (!battle->objectiveCounters->TryGetValue(key, count))
        return false;
    value = float(count);
    return true;
}

void BattleTrigger::OnCountersChanged()
{
    float value = 0;
    if (!armed)
    {
        if (!fired && ReadCounter(armKey, value) && value >= armThreshold)
            Arm();
        if (!armed)
            return;
    }
    if (fired)
        return;
    if (ReadCounter(fireKey, value) && value >= fireThreshold)
        Fire();
}

void BattleTrigger::Arm()
{
    armed = true;
}

void BattleTrigger::Disarm()
{
    armed = false;
}

void BattleTrigger::Fire()
{
    fired = true;
    if (delay == 0.0f)
        Execute();
    else
        Invoke(EffectNames::TriggerExecuteMethod(), delay);
}

void BattleTrigger::Execute()
{
    GameLog::LogBattle(String::Concat(EffectNames::TriggerLogText(), resultKey));
    if (!String::IsNullOrEmpty(resultKey))
    {
        Ref<BattleManager> battle = BattleManager::Existing();
        if (battle == nullptr || battle->objectiveCounters == nullptr)
            QuellinEngine::Debug::LogWarning(
                String::Concat("A battle trigger has no battle to enter its counter in: "_s, resultKey),
                get_gameObject());
        else if (battle->objectiveCounters->ContainsKey(resultKey))
            // Two triggers of one scene share the key: the first value stands and the chain goes on.
            QuellinEngine::Debug::LogWarning(
                String::Concat("A battle trigger's result key is already counted and keeps its value: "_s, resultKey),
                get_gameObject());
        else
            battle->objectiveCounters->Add(resultKey, 1);
        EventMessenger::Broadcast(EffectNames::TriggerEvent(), ListenerRequirement::Optional);
    }
    if (!String::IsNullOrEmpty(eventName))
        EventMessenger1<Ref<String>>::Broadcast(eventName, resultKey, ListenerRequirement::Optional);
    if (focusOnFire)
        Focus();
    if (!String::IsNullOrEmpty(hudMessage))
    {
        Ref<BattleManager> battle = BattleManager::Existing();
        if (battle != nullptr)
            ForEachView(battle->views, [&](const Ref<IBattleView>& v) { v->ShowMessage(hudMessage, true); });
    }
}

void BattleTrigger::Focus()
{
    // The HUD's focus hook does nothing in this game; the check keeps its precondition.
    if (focusTarget == nullptr)
        return;
}

void ZoneBattleTrigger::Start()
{
    BattleTrigger::Start();
    entered = System::Collections::Generic::List<Ref<QuellinEngine::Transform>>::New();
}

void ZoneBattleTrigger::OnTriggerEnter(Ref<QuellinEngine::Collider> other)
{
    if (!armed || fired || other == nullptr)
        return;
    if (other->GetComponent<BattleUnit>() == nullptr)
        return;
    int32_t required = 0;
    if (requiredObjects != nullptr)
        for (const Ref<QuellinEngine::Transform>& t : *requiredObjects)
            if (t != nullptr)
                ++required;
    if (requiredObjects != nullptr && required < requiredObjects->get_Length() && !nullEntriesReported)
    {
        nullEntriesReported = true;
        QuellinEngine::Debug::LogWarning(
            "A zone trigger's required objects hold empty entries; only the set ones count"_s, get_gameObject());
    }
    if (required == 0)
    {
        Fire();
        return;
    }
    if (entered == nullptr)
        entered = System::Collections::Generic::List<Ref<QuellinEngine::Transform>>::New();
    entered->Add(other->get_transform());
    int32_t count = 0;
    for (const Ref<QuellinEngine::Transform>& t : *requiredObjects)
        if (t != nullptr && entered->Contains(t))
            ++count;
    if (count == required)
        Fire();
}
} // namespace Game

SCRIPT_REFLECT(Game::BattleTrigger, "Game", SCRIPT_FIELD(notifyHudOnStart), SCRIPT_FIELD(armed),
               SCRIPT_FIELD(eventName), SCRIPT_FIELD(hudMessage), SCRIPT_FIELD(armKey), SCRIPT_FIELD(armThreshold),
               SCRIPT_FIELD(fireKey), SCRIPT_FIELD(fireThreshold), SCRIPT_FIELD(resultKey), SCRIPT_FIELD(delay),
               SCRIPT_FIELD(focusOnFire), SCRIPT_FIELD(focusTarget), SCRIPT_FIELD(fired), SCRIPT_FIELD(listener),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(OnDisable),
               SCRIPT_METHOD(OnCountersChanged), SCRIPT_METHOD(Arm), SCRIPT_METHOD(Disarm), SCRIPT_METHOD(Fire),
               SCRIPT_METHOD(Execute), SCRIPT_METHOD(Focus));
SCRIPT_REFLECT(Game::ZoneBattleTrigger, "Game", SCRIPT_FIELD(requiredObjects), SCRIPT_FIELD(entered),
               SCRIPT_FIELD(nullEntriesReported), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnTriggerEnter));
SCRIPT_REFLECT(Game::TriggerPlaceholder, "Game", SCRIPT_METHOD(Start));
