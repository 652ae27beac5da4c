#pragma once
// QuellinEngine.Light: a light source's colour, intensity and shadow strength, and the command
// buffers it runs around its shadow map.
//
//     light->set_color(Color(1, 0.9f, 0.8f, 1));
//     light->set_intensity(1.5f);              // 0..8
//     light->set_shadowStrength(0.6f);         // 0..1; outside, clamped with a warning
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/CommandBuffer.h"

namespace QuellinEngine
{
class Light : public Behaviour
{
    SCRIPT_CLASS(Light, Behaviour);

public:
    Color get_color();
    void set_color(Color value);
    float get_intensity();
    void set_intensity(float value);
    float get_shadowStrength();
    void set_shadowStrength(float value);

    // Command buffers run at one of the light's events while its shadow map is drawn (before it,
    // and after it with the map as the active target), in the order they were added. A null
    // buffer raises ArgumentNullException.
    void AddCommandBuffer(Rendering::LightEvent evt, Ref<Rendering::CommandBuffer> buffer);
    void RemoveCommandBuffer(Rendering::LightEvent evt, Ref<Rendering::CommandBuffer> buffer);
    void RemoveCommandBuffers(Rendering::LightEvent evt);
    void RemoveAllCommandBuffers();
    int32_t get_commandBufferCount();
};
} // namespace QuellinEngine
