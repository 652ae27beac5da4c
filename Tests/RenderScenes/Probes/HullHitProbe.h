#pragma once
// HullHitProbe: sends its object the damage message at frame `hitFrame` (counted in Update calls
// from 1), once for each of `hitPoints` (local to the object), each hit of `damage`.
//
//     Scene source: {"script": "Probes.HullHitProbe",
//                    "fields": {"hitFrame": 1, "damage": 40, "hitPoints": [[0.5, 0.2, 0], [-1, 0, 0.3]]}}
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"

namespace Probes
{
class HullHitProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HullHitProbe, QuellinEngine::CodeBehaviour);

public:
    int32_t hitFrame;
    int32_t damage;
    scriptrt::Ref<scriptrt::Array<QuellinEngine::Vector3>> hitPoints;

    void Update();

private:
    int32_t frames; // Update calls so far
};
} // namespace Probes
