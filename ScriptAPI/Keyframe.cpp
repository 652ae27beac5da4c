#include "ScriptAPI/Keyframe.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Keyframe, "QuellinEngine", SCRIPT_FIELD(m_Time), SCRIPT_FIELD(m_Value),
               SCRIPT_FIELD(m_InTangent), SCRIPT_FIELD(m_OutTangent), SCRIPT_PROPERTY(time), SCRIPT_PROPERTY(value),
               SCRIPT_PROPERTY(inTangent), SCRIPT_PROPERTY(outTangent), SCRIPT_PROPERTY(tangentMode));
static_assert(sizeof(QuellinEngine::Keyframe) == 16, "Keyframe keeps the engine's layout");
