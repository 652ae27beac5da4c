#include "Game/Cameras/Effects/ScriptedOpening.h"

#include <cerrno>
#include <cstdlib>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/Cameras/Effects/EffectNames.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::PlayerPrefs;

bool ScriptedOpening::ReadPreference(Ref<System::String> key, float& value)
{
    if (!PlayerPrefs::HasKey(key))
        return false;
    Ref<System::String> text = PlayerPrefs::GetString(key, nullptr);
    if (text == nullptr)
    {
        value = PlayerPrefs::GetFloat(key, 0.0f);
        return true;
    }
    const std::string digits = text->ToUTF8();
    char* end = nullptr;
    errno = 0;
    const float parsed = digits.empty() ? 0.0f : std::strtof(digits.c_str(), &end);
    if (digits.empty() || end == nullptr || *end != '\0' || errno != 0)
    {
        QuellinEngine::Debug::LogError(System::String::FromUTF8("The scripted opening's " + key->ToUTF8() + " \"" +
                                                                digits + "\" is not a number"));
        return false;
    }
    value = parsed;
    return true;
}

void ScriptedOpening::Start()
{
    armed = ReadPreference(EffectNames::OpeningHeadingKey(), heading) &&
            ReadPreference(EffectNames::OpeningPowerKey(), power);
    if (!armed)
        return;
    inner = BattleUnit::S().opponent;
    BattleUnit::S().opponent = Ref<IUnitOpponent>(this);
}

void ScriptedOpening::OnDestroy()
{
    if (BattleUnit::S().opponent.get() == static_cast<IUnitOpponent*>(this))
        BattleUnit::S().opponent = inner;
    inner = nullptr;
}

void ScriptedOpening::BeginUnitTurn(ObjectSelectionPackage selection)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (!armed || manager == nullptr || selection.selectedObject == nullptr)
    {
        if (inner != nullptr)
            inner->BeginUnitTurn(selection);
        return;
    }
    armed = false;
    steering = true;
    Ref<BattleUnit> unit = selection.selectedObject->GetComponent<BattleUnit>();
    manager->EnterShipMoveMode();
    manager->SetHeading(heading);
    manager->SetPower(power);
    // A surface ship keeps its depth.
    manager->order.extraValue = unit == nullptr ? 0 : unit->depth;
    manager->FireSelectedWeapon();
}

void ScriptedOpening::ResumeAfterDelay()
{
    if (!steering)
    {
        if (inner != nullptr)
            inner->ResumeAfterDelay();
        return;
    }
    steering = false;
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager != nullptr)
        manager->NextTurn();
}

void ScriptedOpening::ResumeFiring()
{
    if (inner != nullptr && !steering)
        inner->ResumeFiring();
}

void ScriptedOpening::EndUnitActions()
{
    if (inner != nullptr && !steering)
        inner->EndUnitActions();
}
} // namespace Game

SCRIPT_REFLECT(Game::ScriptedOpening, "Game", SCRIPT_FIELD(heading), SCRIPT_FIELD(power), SCRIPT_FIELD(armed),
               SCRIPT_FIELD(steering), SCRIPT_FIELD(inner), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnDestroy),
               SCRIPT_IMPLEMENTS(Game::IUnitOpponent));
