#include "Game/Cameras/Effects/UnitHighlighter.h"

#include "Game/Records/AppBootstrap.h"
#include "Game/Records/PlayerRecord.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;

void UnitHighlighter::ctor()
{
    hitColour = Color(1.0f, 0.15f, 0.1f, 1.0f);
    hitFlashSeconds = 1.0f;
    hitFlashFrequency = 3.0f;
    selectedFrequency = 1.0f;
    hitFlashEnd = -1.0f;
    mode = kNone;
}

void UnitHighlighter::Awake()
{
    unit = GetComponent<BattleUnit>();
    highlight = GetComponent<ObjectHighlight>();
    if (highlight == nullptr)
        highlight = get_gameObject()->AddComponent<ObjectHighlight>();
}

Color UnitHighlighter::OwnerColour()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (unit == nullptr || unit->data == nullptr || state == nullptr || state->players == nullptr)
        return Color(0.5f, 0.5f, 0.5f, 1.0f);
    const int32_t owner = unit->data->owner;
    if (owner < 0 || owner >= state->players->get_Count() || state->players->get_Item(owner) == nullptr)
        return Color(0.5f, 0.5f, 0.5f, 1.0f);
    return state->players->get_Item(owner)->colour;
}

int32_t UnitHighlighter::WantedMode()
{
    if (unit == nullptr || unit->state == BattleUnit::kDestroyed)
        return kNone;
    if (QuellinEngine::Time::get_realtimeSinceStartup() < hitFlashEnd)
        return kHit;
    return unit->isSelected ? kSelected : kNone;
}

void UnitHighlighter::Apply(int32_t wanted)
{
    mode = wanted;
    if (highlight == nullptr)
        return;
    const Color clear(0.0f, 0.0f, 0.0f, 0.0f);
    // The unit's paint may have changed since the highlight last gathered its materials; a
    // pass must put back the materials the unit has now.
    if (wanted != kNone)
        highlight->MarkMaterialsDirty();
    if (wanted == kHit)
        highlight->StartFlashing(clear, hitColour, hitFlashFrequency);
    else if (wanted == kSelected)
        highlight->StartFlashing(clear, OwnerColour(), selectedFrequency);
    else
        highlight->StopFlashing();
}

void UnitHighlighter::LateUpdate()
{
    const int32_t wanted = WantedMode();
    if (wanted != mode)
        Apply(wanted);
}

void UnitHighlighter::TakeDamage(DamagePackage hit)
{
    if (hit.damage < 1 || unit == nullptr || unit->state == BattleUnit::kDestroyed)
        return;
    hitFlashEnd = QuellinEngine::Time::get_realtimeSinceStartup() + hitFlashSeconds;
}
} // namespace Game

SCRIPT_REFLECT(Game::UnitHighlighter, "Game", SCRIPT_FIELD(hitColour), SCRIPT_FIELD(hitFlashSeconds),
               SCRIPT_FIELD(hitFlashFrequency), SCRIPT_FIELD(selectedFrequency),
               SCRIPT_FIELD(unit, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(highlight, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(hitFlashEnd, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(mode, SCRIPT_NONSERIALIZED),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake), SCRIPT_METHOD(LateUpdate), SCRIPT_METHOD(TakeDamage),
               SCRIPT_METHOD(OwnerColour), SCRIPT_METHOD(WantedMode), SCRIPT_METHOD(Apply));
