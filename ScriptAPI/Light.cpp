#include "ScriptAPI/Light.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Color Light::get_color()
{
    Color value{};
    SCRIPT_ICALL("QuellinEngine.Light::INTERNAL_get_color(QuellinEngine.Color&)", void(Light*, Color*))(this, &value);
    return value;
}
void Light::set_color(Color value)
{
    SCRIPT_ICALL("QuellinEngine.Light::INTERNAL_set_color(QuellinEngine.Color&)", void(Light*, Color*))(this, &value);
}
float Light::get_intensity()
{
    return SCRIPT_ICALL("QuellinEngine.Light::get_intensity()", float(Light*))(this);
}
void Light::set_intensity(float value)
{
    SCRIPT_ICALL("QuellinEngine.Light::set_intensity(System.Single)", void(Light*, float))(this, value);
}
float Light::get_shadowStrength()
{
    return SCRIPT_ICALL("QuellinEngine.Light::get_shadowStrength()", float(Light*))(this);
}
void Light::set_shadowStrength(float value)
{
    SCRIPT_ICALL("QuellinEngine.Light::set_shadowStrength(System.Single)", void(Light*, float))(this, value);
}
void Light::AddCommandBuffer(Rendering::LightEvent evt, Ref<Rendering::CommandBuffer> buffer)
{
    SCRIPT_ICALL("QuellinEngine.Light::AddCommandBuffer(QuellinEngine.Rendering.LightEvent,"
                 "QuellinEngine.Rendering.CommandBuffer)",
                 void(Light*, Rendering::LightEvent, Rendering::CommandBuffer*))
    (this, evt, buffer.get());
}
void Light::RemoveCommandBuffer(Rendering::LightEvent evt, Ref<Rendering::CommandBuffer> buffer)
{
    SCRIPT_ICALL("QuellinEngine.Light::RemoveCommandBuffer(QuellinEngine.Rendering.LightEvent,"
                 "QuellinEngine.Rendering.CommandBuffer)",
                 void(Light*, Rendering::LightEvent, Rendering::CommandBuffer*))
    (this, evt, buffer.get());
}
void Light::RemoveCommandBuffers(Rendering::LightEvent evt)
{
    SCRIPT_ICALL("QuellinEngine.Light::RemoveCommandBuffers(QuellinEngine.Rendering.LightEvent)",
                 void(Light*, Rendering::LightEvent))
    (this, evt);
}
void Light::RemoveAllCommandBuffers()
{
    SCRIPT_ICALL("QuellinEngine.Light::RemoveAllCommandBuffers()", void(Light*))(this);
}
int32_t Light::get_commandBufferCount()
{
    return SCRIPT_ICALL("QuellinEngine.Light::get_commandBufferCount()", int32_t(Light*))(this);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Light, "QuellinEngine", SCRIPT_PROPERTY(color), SCRIPT_PROPERTY(intensity),
               SCRIPT_PROPERTY(shadowStrength), SCRIPT_METHOD(AddCommandBuffer), SCRIPT_METHOD(RemoveCommandBuffer),
               SCRIPT_METHOD(RemoveCommandBuffers), SCRIPT_METHOD(RemoveAllCommandBuffers),
               SCRIPT_PROPERTY(commandBufferCount));
