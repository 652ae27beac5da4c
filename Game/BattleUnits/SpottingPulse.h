#pragma once
// SpottingPulse: a sonar-like pulse that reveals submerged enemy ships. At start it marks every
// submerged enemy ship within its revealer's outer radius as seen for the rest of the round
// ("UpdateVisibility" with true), and its revealer lights up the fog around it while its maker's
// side is on turn. It lives through one round change and goes at the second.
//
//     Ref<GameObject> pulse = Pooling::Pools::Spawn(pulsePrefab, at, rotation);   // revealer beside it
//     pulse->GetComponent<SpottingPulse>()->ownerIndex = manager->currentSide;
//
// Main thread.
#include <cstdint>

#include "Game/Cameras/FogOfWar/FogOfWarRevealer.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
using scriptrt::Ref;

class SpottingPulse : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(SpottingPulse, QuellinEngine::CodeBehaviour);

public:
    int32_t ownerIndex; // the side that made the pulse
    Ref<FogOfWarRevealer> effect;
    int32_t turnsLeft;

    // The message a spotted unit receives (with true: seen for the rest of the round).
    static Ref<System::String> SpottedMessage();

    void Start();
    void OnEnable();
    void OnDisable();
    void CountDown(bool newRound);
    void RefreshOwnerFlag();
};
} // namespace Game
