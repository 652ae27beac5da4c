#include "ScriptAPI/QualitySettings.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
int32_t QualitySettings::GetQualityLevel()
{
    return SCRIPT_ICALL("QuellinEngine.QualitySettings::GetQualityLevel()", int32_t())();
}

void QualitySettings::SetQualityLevel(int32_t index, bool applyExpensiveChanges)
{
    SCRIPT_ICALL("QuellinEngine.QualitySettings::SetQualityLevel(System.Int32,System.Boolean)", void(int32_t, bool))
    (index, applyExpensiveChanges);
}

void QualitySettings::set_maxQueuedFrames(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.QualitySettings::set_maxQueuedFrames(System.Int32)", void(int32_t))(value);
}

void QualitySettings::set_vSyncCount(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.QualitySettings::set_vSyncCount(System.Int32)", void(int32_t))(value);
}

float QualitySettings::get_shadowDistance()
{
    return SCRIPT_ICALL("QuellinEngine.QualitySettings::get_shadowDistance()", float())();
}

void QualitySettings::set_shadowDistance(float value)
{
    SCRIPT_ICALL("QuellinEngine.QualitySettings::set_shadowDistance(System.Single)", void(float))(value);
}

int32_t QualitySettings::get_antiAliasing()
{
    return SCRIPT_ICALL("QuellinEngine.QualitySettings::get_antiAliasing()", int32_t())();
}

ColorSpace QualitySettings::get_activeColorSpace()
{
    return SCRIPT_ICALL("QuellinEngine.QualitySettings::get_activeColorSpace()", ColorSpace())();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::QualitySettings, "QuellinEngine", SCRIPT_METHOD(GetQualityLevel),
               SCRIPT_METHOD_SIG(SetQualityLevel, void(int32_t, bool)), SCRIPT_PROPERTY(maxQueuedFrames),
               SCRIPT_PROPERTY(vSyncCount), SCRIPT_PROPERTY(shadowDistance), SCRIPT_PROPERTY(antiAliasing),
               SCRIPT_PROPERTY(activeColorSpace));
