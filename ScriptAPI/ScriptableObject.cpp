#include "ScriptAPI/ScriptableObject.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void ScriptableObject::ctor()
{
    // Bound already when the engine made it; otherwise the engine makes the native side now.
    Internal_CreateScriptableObject(Ref<ScriptableObject>(this));
}

Ref<ScriptableObject> ScriptableObject::CreateInstance(Ref<System::String> className)
{
    return Ref<ScriptableObject>(SCRIPT_ICALL("QuellinEngine.ScriptableObject::CreateInstance(System.String)",
                                              ScriptableObject * (System::String*))(className.get()));
}

Ref<ScriptableObject> ScriptableObject::CreateInstance(Ref<System::Type> type)
{
    return Ref<ScriptableObject>(SCRIPT_ICALL("QuellinEngine.ScriptableObject::CreateInstanceFromType(System.Type)",
                                              ScriptableObject * (System::Type*))(type.get()));
}

void ScriptableObject::Internal_CreateScriptableObject(Ref<ScriptableObject> self)
{
    SCRIPT_ICALL("QuellinEngine.ScriptableObject::Internal_CreateScriptableObject(QuellinEngine.ScriptableObject)",
                 void(ScriptableObject*))
    (self.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::ScriptableObject, "QuellinEngine", SCRIPT_CTOR());
