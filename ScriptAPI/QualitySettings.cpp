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
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::QualitySettings, "QuellinEngine", SCRIPT_METHOD(GetQualityLevel),
               SCRIPT_METHOD_SIG(SetQualityLevel, void(int32_t, bool)));
