#pragma once
// QuellinEngine.TrailRenderer: the ribbon a moving object leaves behind; scripts set how long a
// point lives and the widths at the object and at the far end.
//
//     trail->set_time(1.5f);
//     trail->set_startWidth(0.4f);
#include "ScriptAPI/Renderer.h"

namespace QuellinEngine
{
class TrailRenderer : public Renderer
{
    SCRIPT_CLASS(TrailRenderer, Renderer);

public:
    float get_time();
    void set_time(float value);
    float get_startWidth();
    void set_startWidth(float value);
    float get_endWidth();
    void set_endWidth(float value);
};
} // namespace QuellinEngine
