#pragma once
// CanvasQuadProbe: a render-scene probe that draws one quad over its object's rect through its
// CanvasRenderer, using the script API alone: the colour, texture, material (the canvas's
// default material when none is given), clip rect and cull switch come from its fields; from
// frame `secondColorFrame` on (counted in Update calls, 0 for never) it draws in `secondColor`;
// when a layout changes the rect, the quad follows it in the next Update.
//
//     Scene source: {"name": "Badge", "rect": {"sizeDelta": [64, 64]},
//                    "components": [{"class": "CanvasRenderer"},
//                                   {"script": "Probes.CanvasQuadProbe",
//                                    "fields": {"color": {"r": 1, "g": 0, "b": 0, "a": 1}}}]}
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Rect.h"

namespace QuellinEngine
{
class Material;
class Mesh;
class Texture;
} // namespace QuellinEngine

namespace Probes
{
class CanvasQuadProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CanvasQuadProbe, QuellinEngine::CodeBehaviour);

public:
    QuellinEngine::Color color;
    QuellinEngine::Color secondColor;
    int32_t secondColorFrame;
    scriptrt::Ref<QuellinEngine::Texture> texture;
    scriptrt::Ref<QuellinEngine::Material> material;
    bool clip;
    QuellinEngine::Rect clipRect;
    bool cull;

    void ctor();
    void Update();

private:
    int32_t frames;                          // Update calls so far
    scriptrt::Ref<QuellinEngine::Mesh> quad; // built on the first Update, over the rect then
    QuellinEngine::Rect quadRect;            // the rect the quad covers, rebuilt when it changes
};
} // namespace Probes
