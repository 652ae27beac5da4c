#pragma once
// ScreenFrame: after its camera renders, draws a frame of lines and the two diagonals over the whole
// viewport with GL in viewport units (0..1), in one colour. Render scenes use it to show immediate
// lines drawn in OnPostRender.
//
//     Scene source: {"script": "Game.ScreenFrame", "fields": {"inset": 0.05}}
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"

namespace QuellinEngine
{
class Material;
}

namespace Game
{
class ScreenFrame : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ScreenFrame, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kDefaultInset = 0.05f;

    float inset;
    QuellinEngine::Color color;
    // Made on first use from "Hidden/Internal-Colored", with depth testing off so the lines stay over
    // the image whatever the scene wrote into the depth buffer.
    scriptrt::Ref<QuellinEngine::Material> lineMaterial;

    void ctor();
    void OnPostRender();
};
} // namespace Game
