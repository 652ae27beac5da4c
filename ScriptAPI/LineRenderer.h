#pragma once
// QuellinEngine.LineRenderer: a ribbon through a fixed list of points; scripts move single points
// and set its widths and colours.
//
//     line->SetPosition(1, Vector3(0, 2, 0));   // outside the list: an error, nothing changes
//     line->SetWidth(0.5f, 0.1f);
//     line->SetColors(Color(1, 0, 0, 1), Color(1, 1, 0, 1));
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Vector3.h"

namespace QuellinEngine
{
class LineRenderer : public Renderer
{
    SCRIPT_CLASS(LineRenderer, Renderer);

public:
    void set_startWidth(float value);
    void set_endWidth(float value);
    void set_widthMultiplier(float value);
    void set_startColor(Color value);
    void set_endColor(Color value);
    void SetWidth(float start, float end);
    void SetColors(Color start, Color end);
    void SetPosition(int32_t index, Vector3 position);

    static void INTERNAL_CALL_SetPosition(Ref<LineRenderer> self, int32_t index, Vector3& position);
};
} // namespace QuellinEngine
