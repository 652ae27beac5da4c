#include "ScriptAPI/Touch.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Touch, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_FingerId),
               SCRIPT_PRIVATE_FIELD(m_Position), SCRIPT_PRIVATE_FIELD(m_RawPosition),
               SCRIPT_PRIVATE_FIELD(m_PositionDelta), SCRIPT_PRIVATE_FIELD(m_TimeDelta),
               SCRIPT_PRIVATE_FIELD(m_TapCount), SCRIPT_PRIVATE_FIELD(m_Phase), SCRIPT_PRIVATE_FIELD(m_Type),
               SCRIPT_PRIVATE_FIELD(m_Pressure), SCRIPT_PRIVATE_FIELD(m_maximumPossiblePressure),
               SCRIPT_PRIVATE_FIELD(m_Radius), SCRIPT_PRIVATE_FIELD(m_RadiusVariance),
               SCRIPT_PRIVATE_FIELD(m_AltitudeAngle), SCRIPT_PRIVATE_FIELD(m_AzimuthAngle), SCRIPT_PROPERTY(fingerId),
               SCRIPT_PROPERTY(position), SCRIPT_PROPERTY(deltaPosition), SCRIPT_PROPERTY(deltaTime),
               SCRIPT_PROPERTY(tapCount), SCRIPT_PROPERTY(phase), SCRIPT_PROPERTY(type));
