// Internal calls of QuellinEngine.JsonUtility: script objects to JSON text and back.
#include <cstring>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/Serialization/JsonUtility.h"

namespace
{
bool DerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return base != nullptr && ScriptingClassIsSubclassOf(klass, base);
}

// "" for null. Engine objects other than behaviours and scriptable objects are refused.
ScriptingStringPtr JsonUtility_ToJson(ScriptingObjectPtr object, bool prettyPrint)
{
    if (object == nullptr)
        return ScriptingStringNew("");
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    if (DerivesFrom(klass, common.object) && !DerivesFrom(klass, common.codeBehaviour) &&
        !DerivesFrom(klass, common.scriptableObject))
        RaiseArgumentException("JsonUtility.ToJson does not support engine types.");
    EngineString text;
    JsonUtility::ToJson(object, text, prettyPrint, 0);
    return ScriptingStringNewLength(text.data(), text.size());
}

// Null for a null or empty text; a new object of the type otherwise.
ScriptingObjectPtr JsonUtility_FromJson(ScriptingStringPtr json, ScriptingObjectPtr type)
{
    if (json == nullptr || ScriptingStringLength(&json) == 0)
        return nullptr;
    if (type == nullptr)
        RaiseArgumentNullException("type");
    ScriptingClassPtr klass = ScriptingClassFromTypeObject(type);
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (klass == nullptr || ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass) ||
        DerivesFrom(klass, common.object))
    {
        const char* name = klass != nullptr ? ScriptingClassGetName(klass) : nullptr;
        RaiseArgumentException("Cannot deserialize JSON to new instances of type '%s.'", name != nullptr ? name : "");
    }

    ScriptingObjectPtr result = nullptr;
    EngineString error;
    {
        // The parse works in place: a temporary copy that this call owns.
        const EngineString utf8 = ScriptingStringToEngineString(json);
        dynamic_array<char> text(kMemTempAlloc);
        text.resize_uninitialized(utf8.size() + 1);
        std::memcpy(text.data(), utf8.data(), utf8.size());
        text[utf8.size()] = '\0';
        result = JsonUtility::FromJsonNew(text.data(), klass, error, 0);
    }
    if (!error.empty())
        RaiseArgumentException("%s", error.c_str());
    return result;
}

void Register_JsonUtility_ToJson()
{
    RegisterInternalCall("QuellinEngine.JsonUtility::ToJson", &JsonUtility_ToJson);
}
void Register_JsonUtility_FromJson()
{
    RegisterInternalCall("QuellinEngine.JsonUtility::FromJson", &JsonUtility_FromJson);
}
} // namespace

void RegisterJsonUtilityInternalCalls()
{
    Register_JsonUtility_ToJson();
    Register_JsonUtility_FromJson();
}
