#pragma once
// QuellinEngine.Keyframe: one key of an animation curve: time, value and the two tangents, as
// float32 in the layout of the engine's Keyframe (16 bytes).
//
//     QuellinEngine::Keyframe key{1.0f, 2.0f, 0.0f, 0.0f};   // time 1, value 2, flat tangents
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Keyframe
{
    SCRIPT_STRUCT(Keyframe);
    float m_Time, m_Value, m_InTangent, m_OutTangent;

    Keyframe() = default;
    Keyframe(float time, float value) : m_Time(time), m_Value(value), m_InTangent(0.0f), m_OutTangent(0.0f) {}
    Keyframe(float time, float value, float inTangent, float outTangent)
        : m_Time(time), m_Value(value), m_InTangent(inTangent), m_OutTangent(outTangent)
    {
    }

    float get_time() const { return m_Time; }
    void set_time(float value) { m_Time = value; }
    float get_value() const { return m_Value; }
    void set_value(float value) { m_Value = value; }
    float get_inTangent() const { return m_InTangent; }
    void set_inTangent(float value) { m_InTangent = value; }
    float get_outTangent() const { return m_OutTangent; }
    void set_outTangent(float value) { m_OutTangent = value; }
    // No tangent mode is stored: it reads 0 and ignores writes.
    int32_t get_tangentMode() const { return 0; }
    void set_tangentMode(int32_t) {}
};
} // namespace QuellinEngine
