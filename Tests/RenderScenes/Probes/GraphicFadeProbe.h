#pragma once
// GraphicFadeProbe: a render-scene probe that starts a cross-fade on the graphic of its object at
// a given frame (counted in Update calls from 1): `FadeToAlpha` (`alpha`) when `fadeAlpha` is
// set, else `FadeToColor` (`color`, with `useAlpha`), over `duration` seconds of unscaled time.
//
//     Scene source: {"script": "Probes.GraphicFadeProbe",
//                    "fields": {"startFrame": 1, "duration": 0.3, "color": {"r": 0, "g": 0, "b": 1, "a": 1}}}
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"

namespace Probes
{
class GraphicFadeProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(GraphicFadeProbe, QuellinEngine::CodeBehaviour);

public:
    QuellinEngine::Color color;
    bool useAlpha;
    bool fadeAlpha;
    float alpha;
    float duration;
    int32_t startFrame;

    void ctor();
    void Update();

private:
    int32_t frames; // Update calls so far
};
} // namespace Probes
