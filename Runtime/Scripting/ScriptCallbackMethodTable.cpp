#include "Runtime/Scripting/ScriptCallbackMethodTable.h"

#include <atomic>
#include <string>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"

const char kOnLevelWasLoadedName[] = "OnLevelWasLoaded";
const char kOnLevelWasLoadedDeprecation[] =
    "This message has been deprecated and will be removed in a later version of Quellin.\n"
    "Add a delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has completed";

namespace
{
// Script errors of callbacks are errors of the script (log type error).
constexpr uint32_t kScriptErrorMode = 0x100;

ScriptingClassPtr CoreClass(const char* name)
{
    return ScriptingClassFromName(ScriptingGetCorlibImage(), "System", name);
}

ScriptingMethodPtr CheckOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const ScriptingClassPtr renderTexture = GetCommonScriptingClasses().renderTexture;
    const ScriptingClassPtr expected[] = {renderTexture, renderTexture};
    return CheckMethodParameters(method, klass, expected, 2, context) ? method : nullptr;
}

ScriptingMethodPtr CheckOnSerializeNetworkView(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const ScriptingClassPtr expected[] = {common.bitStream, common.networkMessageInfo};
    const int32_t count = ScriptingMethodGetParamCount(method) == 1 ? 1 : 2;
    return CheckMethodParameters(method, klass, expected, count, context) ? method : nullptr;
}

ScriptingMethodPtr CheckOnNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const ScriptingClassPtr expected[] = {GetCommonScriptingClasses().networkMessageInfo};
    return CheckMethodParameters(method, klass, expected, 1, context) ? method : nullptr;
}

ScriptingMethodPtr CheckOnAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const ScriptingClassPtr single = CoreClass("Single");
    const ScriptingClassPtr expected[] = {single ? ScriptingArrayClassGet(single, 1) : nullptr, CoreClass("Int32")};
    return CheckMethodParameters(method, klass, expected, 2, context) ? method : nullptr;
}

struct CallbackEntry
{
    std::atomic<const char*> name;
    std::atomic<ScriptCallbackChecker> checker;
};

// Slots 22-28 stay empty until the animation module fills them.
CallbackEntry s_Callbacks[kScriptCallbackTableSize] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &CheckOnRenderImage},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", &CheckOnSerializeNetworkView},
    {"OnNetworkInstantiate", &CheckOnNetworkInstantiate},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &CheckOnAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
};

bool SlotInRange(int32_t slot)
{
    return slot >= 0 && slot < kScriptCallbackTableSize;
}

std::string ClassName(ScriptingClassPtr klass)
{
    const char* name = klass ? ScriptingClassGetName(klass) : nullptr;
    return name ? name : "";
}
} // namespace

void SetScriptingCallbackMethod(int32_t slot, ScriptCallbackChecker checker, const char* name)
{
    if (!SlotInRange(slot))
        return;
    s_Callbacks[slot].checker.store(checker, std::memory_order_release);
    s_Callbacks[slot].name.store(name, std::memory_order_release);
}

const char* GetScriptingCallbackMethodName(int32_t slot)
{
    return SlotInRange(slot) ? s_Callbacks[slot].name.load(std::memory_order_acquire) : nullptr;
}

ScriptCallbackChecker GetScriptingCallbackChecker(int32_t slot)
{
    return SlotInRange(slot) ? s_Callbacks[slot].checker.load(std::memory_order_acquire) : nullptr;
}

bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                           int32_t count, Object* context)
{
    const int32_t contextID = context ? context->GetInstanceID() : 0;
    const char* methodName = method ? ScriptingMethodGetName(method) : "";
    if (method == nullptr || static_cast<int32_t>(ScriptingMethodGetParamCount(method)) != count)
    {
        const std::string text = "Script error (" + ClassName(klass) + "): " + methodName + ".\n" +
                                 "The function must have exactly " + std::to_string(count) + " parameters.\n" +
                                 "The function will be ignored.";
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kScriptErrorMode, contextID);
        return false;
    }

    const ScriptingClassPtr objectClass = CoreClass("Object");
    for (int32_t i = 0; i < count; ++i)
    {
        const ScriptingClassPtr parameter = ScriptingClassFromType(ScriptingMethodGetParamType(method, i));
        if (parameter != nullptr && (parameter == objectClass || ScriptingClassIsSubclassOf(expected[i], parameter)))
            continue;
        std::string text = "Script error(" + ClassName(klass) + "): " + methodName + ".\n" +
                           "The function parameters have to be of type: ";
        for (int32_t k = 0; k < count; ++k)
        {
            text += ClassName(expected[k]);
            text += k + 1 < count ? " and " : ".";
        }
        text += "\nThe function will be ignored.";
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kScriptErrorMode, contextID);
        return false;
    }
    return true;
}
