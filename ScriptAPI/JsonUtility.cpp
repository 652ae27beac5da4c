#include "ScriptAPI/JsonUtility.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<System::String> JsonUtility::ToJson(Ref<System::Object> obj, bool prettyPrint)
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.JsonUtility::ToJson(System.Object,System.Boolean)",
                                            System::String * (System::Object*, bool))(obj.object(), prettyPrint));
}

Ref<System::Object> JsonUtility::FromJson(Ref<System::String> json, Ref<System::Type> type)
{
    return Ref<System::Object>(SCRIPT_ICALL("QuellinEngine.JsonUtility::FromJson(System.String,System.Type)",
                                            System::Object * (System::String*, System::Type*))(json.get(), type.get()));
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::JsonUtility, "QuellinEngine",
               SCRIPT_METHOD_SIG(ToJson, scriptrt::Ref<System::String>(scriptrt::Ref<System::Object>)),
               SCRIPT_METHOD_SIG(ToJson, scriptrt::Ref<System::String>(scriptrt::Ref<System::Object>, bool)),
               SCRIPT_METHOD_SIG(FromJson, scriptrt::Ref<System::Object>(scriptrt::Ref<System::String>,
                                                                         scriptrt::Ref<System::Type>)));
