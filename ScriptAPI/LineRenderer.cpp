#include "ScriptAPI/LineRenderer.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void LineRenderer::set_startWidth(float value)
{
    SCRIPT_ICALL("QuellinEngine.LineRenderer::set_startWidth(System.Single)", void(LineRenderer*, float))(this, value);
}
void LineRenderer::set_endWidth(float value)
{
    SCRIPT_ICALL("QuellinEngine.LineRenderer::set_endWidth(System.Single)", void(LineRenderer*, float))(this, value);
}
void LineRenderer::set_widthMultiplier(float value)
{
    SCRIPT_ICALL("QuellinEngine.LineRenderer::set_widthMultiplier(System.Single)", void(LineRenderer*, float))
    (this, value);
}
void LineRenderer::set_startColor(Color value)
{
    SCRIPT_ICALL("QuellinEngine.LineRenderer::INTERNAL_set_startColor(QuellinEngine.Color&)",
                 void(LineRenderer*, Color*))
    (this, &value);
}
void LineRenderer::set_endColor(Color value)
{
    SCRIPT_ICALL("QuellinEngine.LineRenderer::INTERNAL_set_endColor(QuellinEngine.Color&)", void(LineRenderer*, Color*))
    (this, &value);
}
void LineRenderer::SetWidth(float start, float end)
{
    set_startWidth(start);
    set_endWidth(end);
}
void LineRenderer::SetColors(Color start, Color end)
{
    set_startColor(start);
    set_endColor(end);
}
void LineRenderer::SetPosition(int32_t index, Vector3 position)
{
    INTERNAL_CALL_SetPosition(Ref<LineRenderer>(this), index, position);
}
void LineRenderer::INTERNAL_CALL_SetPosition(Ref<LineRenderer> self, int32_t index, Vector3& position)
{
    SCRIPT_ICALL("QuellinEngine.LineRenderer::INTERNAL_CALL_SetPosition(QuellinEngine.LineRenderer,System.Int32,"
                 "QuellinEngine.Vector3&)",
                 void(LineRenderer*, int32_t, Vector3*))
    (self.get(), index, &position);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::LineRenderer, "QuellinEngine", SCRIPT_PROPERTY(startWidth), SCRIPT_PROPERTY(endWidth),
               SCRIPT_PROPERTY(widthMultiplier), SCRIPT_PROPERTY(startColor), SCRIPT_PROPERTY(endColor),
               SCRIPT_METHOD(SetWidth), SCRIPT_METHOD(SetColors), SCRIPT_METHOD(SetPosition));
