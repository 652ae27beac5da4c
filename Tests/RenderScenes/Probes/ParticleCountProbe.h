#pragma once
// ParticleCountProbe: a probe that watches the particle system on its object through the script
// API alone. At the frames listed in `logFrames` (counted in Update calls from 1) it logs
// "listing: <object> frame <n>: <count> particles"; at frame `pauseFrame` (0 for never) it pauses
// the system, with its children when `pauseChildren` is on.
//
//     Scene source: {"script": "Probes.ParticleCountProbe",
//                    "fields": {"logFrames": [1, 30, 60], "pauseFrame": 20, "pauseChildren": true}}
#include "ScriptAPI/CodeBehaviour.h"

namespace Probes
{
class ParticleCountProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ParticleCountProbe, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<scriptrt::Array<int32_t>> logFrames;
    int32_t pauseFrame;
    bool pauseChildren;

    void Update();

private:
    int32_t frames; // Update calls so far
};
} // namespace Probes
