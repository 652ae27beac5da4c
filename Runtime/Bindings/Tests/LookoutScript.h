#pragma once
// Game.Lookout: a small game script over the script math. From a lookout on the quay it scatters
// buoys on the water, tints them, counts those the lookout's camera sees and remembers the count
// in the player preferences.
#include <cstdint>

#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Matrix4x4.h"
#include "scriptrt/Array.h"
#include "scriptrt/Object.h"

namespace Game
{
class Lookout : public System::Object
{
    SCRIPT_CLASS(Lookout, System::Object);

public:
    static constexpr int32_t kBuoyCount = 100;

    int32_t visibleBuoys;
    int32_t previouslySaved; // what the preferences held before this survey, -1 for nothing
    scriptrt::Ref<scriptrt::Array<QuellinEngine::Color32>> tints;

    // Seeds the generator with `seed`, scatters and culls the buoys, saves the visible count.
    void Survey(int32_t seed);
    // The lookout's camera: projection × world-to-camera, the camera 3 m above the water at the
    // origin, looking along -z.
    static QuellinEngine::Matrix4x4 CameraMatrix();
};
} // namespace Game
