#include "ScriptUI/IMGUI/GUITargetAttribute.h"

#include "scriptrt/Reflect.h"
#include "scriptrt/Reflection.h"

namespace QuellinEngine
{
int32_t GUITargetAttribute::GetGUITargetAttrValue(scriptrt::Ref<System::Type> klass,
                                                  scriptrt::Ref<System::String> methodName)
{
    if (klass.object() == nullptr)
        return -1;
    // Instance methods, public and not (binding flags 52).
    scriptrt::Ref<System::Reflection::MethodInfo> method =
        klass->GetMethod(methodName, System::Reflection::BindingFlags(52));
    if (method.object() == nullptr)
        return -1;
    auto attributes = method->GetCustomAttributes(true);
    for (int32_t i = 0; i < static_cast<int32_t>(attributes->get_Length()); ++i)
        if ((*attributes)[i].object() != nullptr &&
            (*attributes)[i]->GetClassInfo() == scriptrt::ClassOf<GUITargetAttribute>())
            return static_cast<GUITargetAttribute*>((*attributes)[i].get())->displayMask;
    return -1;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUITargetAttribute, "QuellinEngine", SCRIPT_FIELD(displayMask), SCRIPT_CTOR(),
               SCRIPT_METHOD_SIG(ctor, void(int32_t)), SCRIPT_METHOD_SIG(ctor, void(int32_t, int32_t)),
               SCRIPT_METHOD(GetGUITargetAttrValue));
