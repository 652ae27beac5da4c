#pragma once
// UnitHighlighter: a battle unit's glow. While the unit is selected its outline flashes from clear
// to its owner's colour once a second; a hit that costs it health flashes it red for a moment
// (`hitFlashSeconds` of real time, three times a second), after which the selection glow, if any,
// comes back. A destroyed unit stops glowing. The unit, its object highlight (added when the
// prefab has none) and the colours are read at awake; the modes follow the unit in `LateUpdate`,
// after the frame's selection changes, and only a change of mode touches the highlight.
//
//     shipPrefab: {"script": "Game.UnitHighlighter"}   // beside the unit's behaviour
//
// The glow is drawn by the camera's highlight effect; it reads no random numbers and changes
// nothing of the battle.
#include <cstdint>

#include "Game/BattleUnits/BattleRecords.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/Cameras/Effects/ObjectHighlight.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"

namespace Game
{
class UnitHighlighter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(UnitHighlighter, QuellinEngine::CodeBehaviour);

public:
    // What the highlight shows (`mode`).
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kSelected = 1;
    static constexpr int32_t kHit = 2;

    QuellinEngine::Color hitColour; // red unless the prefab says otherwise
    float hitFlashSeconds;          // real seconds a hit flashes; 1
    float hitFlashFrequency;        // flashes per second of a hit; 3
    float selectedFrequency;        // flashes per second while selected; 1
    Ref<BattleUnit> unit;
    Ref<ObjectHighlight> highlight;
    float hitFlashEnd; // real time the current hit's flash ends
    int32_t mode;      // the mode last applied

    void ctor();
    void Awake();
    void LateUpdate();
    // The damage message the unit receives too.
    void TakeDamage(DamagePackage hit);
    // The owner's colour, grey when the unit has no known owner.
    QuellinEngine::Color OwnerColour();
    // The mode for this moment, and applying one to the highlight.
    int32_t WantedMode();
    void Apply(int32_t wanted);
};
} // namespace Game
