#include "ScriptAPI/TrailRenderer.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
float TrailRenderer::get_time()
{
    return SCRIPT_ICALL("QuellinEngine.TrailRenderer::get_time()", float(TrailRenderer*))(this);
}
void TrailRenderer::set_time(float value)
{
    SCRIPT_ICALL("QuellinEngine.TrailRenderer::set_time(System.Single)", void(TrailRenderer*, float))(this, value);
}
float TrailRenderer::get_startWidth()
{
    return SCRIPT_ICALL("QuellinEngine.TrailRenderer::get_startWidth()", float(TrailRenderer*))(this);
}
void TrailRenderer::set_startWidth(float value)
{
    SCRIPT_ICALL("QuellinEngine.TrailRenderer::set_startWidth(System.Single)", void(TrailRenderer*, float))
    (this, value);
}
float TrailRenderer::get_endWidth()
{
    return SCRIPT_ICALL("QuellinEngine.TrailRenderer::get_endWidth()", float(TrailRenderer*))(this);
}
void TrailRenderer::set_endWidth(float value)
{
    SCRIPT_ICALL("QuellinEngine.TrailRenderer::set_endWidth(System.Single)", void(TrailRenderer*, float))(this, value);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::TrailRenderer, "QuellinEngine", SCRIPT_PROPERTY(time), SCRIPT_PROPERTY(startWidth),
               SCRIPT_PROPERTY(endWidth));
