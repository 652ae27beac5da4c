#pragma once
// QuellinEngine.Touch: one finger on the screen as the input manager saw it this frame, copied
// whole (68 bytes, the native touch record's first part, field for field). A copy never changes.
//
//     Touch touch = Input::GetTouch(0);
//     if (touch.get_phase() == TouchPhase::Began) Aim(touch.get_position());
#include <cstddef>
#include <cstdint>

#include "ScriptAPI/Vector2.h"
#include "scriptrt/Enum.h"

namespace QuellinEngine
{
enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};
SCRIPT_ENUM(TouchPhase, "QuellinEngine", Began, Moved, Stationary, Ended, Canceled);

enum class TouchType : int32_t
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};
SCRIPT_ENUM(TouchType, "QuellinEngine", Direct, Indirect, Stylus);

struct Touch
{
    SCRIPT_STRUCT(Touch);

public:
    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    Vector2 get_deltaPosition() const { return m_PositionDelta; }
    float get_deltaTime() const { return m_TimeDelta; }
    int32_t get_tapCount() const { return m_TapCount; }
    TouchPhase get_phase() const { return m_Phase; }
    TouchType get_type() const { return m_Type; }

private:
    friend struct TouchLayout;
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    TouchPhase m_Phase;
    TouchType m_Type;
    float m_Pressure;
    float m_maximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;
};

// The native side copies its record over this layout byte for byte.
struct TouchLayout
{
    static_assert(sizeof(Touch) == 68);
    static_assert(offsetof(Touch, m_FingerId) == 0);
    static_assert(offsetof(Touch, m_Position) == 4);
    static_assert(offsetof(Touch, m_RawPosition) == 12);
    static_assert(offsetof(Touch, m_PositionDelta) == 20);
    static_assert(offsetof(Touch, m_TimeDelta) == 28);
    static_assert(offsetof(Touch, m_TapCount) == 32);
    static_assert(offsetof(Touch, m_Phase) == 36);
    static_assert(offsetof(Touch, m_Type) == 40);
    static_assert(offsetof(Touch, m_Pressure) == 44);
    static_assert(offsetof(Touch, m_maximumPossiblePressure) == 48);
    static_assert(offsetof(Touch, m_Radius) == 52);
    static_assert(offsetof(Touch, m_RadiusVariance) == 56);
    static_assert(offsetof(Touch, m_AltitudeAngle) == 60);
    static_assert(offsetof(Touch, m_AzimuthAngle) == 64);
};
} // namespace QuellinEngine
