#include "Tests/RenderScenes/Probes/GraphicFadeProbe.h"

#include "ScriptUI/Core/Graphic.h"
#include "scriptrt/Reflect.h"

namespace Probes
{
void GraphicFadeProbe::ctor()
{
    color = QuellinEngine::Color(1, 1, 1, 1);
    useAlpha = true;
    duration = 0.3f;
    startFrame = 1;
}

void GraphicFadeProbe::Update()
{
    ++frames;
    if (frames != startFrame)
        return;
    scriptrt::Ref<QuellinEngine::UI::Graphic> graphic = GetComponent<QuellinEngine::UI::Graphic>();
    if (graphic == nullptr)
        return;
    if (fadeAlpha)
        graphic->FadeToAlpha(alpha, duration, true);
    else
        graphic->FadeToColor(color, duration, true, useAlpha);
}
} // namespace Probes

SCRIPT_REFLECT(Probes::GraphicFadeProbe, "Probes", SCRIPT_FIELD(color), SCRIPT_FIELD(useAlpha), SCRIPT_FIELD(fadeAlpha),
               SCRIPT_FIELD(alpha), SCRIPT_FIELD(duration), SCRIPT_FIELD(startFrame), SCRIPT_PRIVATE_FIELD(frames),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Update));
