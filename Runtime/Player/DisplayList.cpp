#include "Runtime/Player/DisplayList.h"

#include <vector>

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
std::vector<const void*> s_Displays;

ScriptingClassPtr IntPtrClass()
{
    const ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr && manager->GetCoreClasses().intPtr != nullptr
               ? manager->GetCoreClasses().intPtr
               : ScriptingClassFromName(ScriptingGetCorlibImage(), "System", "IntPtr");
}

void RecreateScriptDisplayList()
{
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr method = GetCommonScriptingClasses().display_RecreateDisplayList;
    ScriptingClassPtr intPtr = method != nullptr ? IntPtrClass() : nullptr;
    if (intPtr == nullptr)
        return;
    ScriptingArrayPtr handles = ScriptingArrayNew(intPtr, sizeof(void*), int64_t(s_Displays.size()));
    for (size_t i = 0; i < s_Displays.size(); ++i)
        *static_cast<const void**>(ScriptingArrayElementPtr(handles, int64_t(i), sizeof(void*))) = s_Displays[i];
    ScriptingCall call(method);
    call.Arguments().AddObject(reinterpret_cast<ScriptingObjectPtr>(handles));
    ScriptingExceptionPtr exception = nullptr; // logged by the call
    call.Invoke(&exception, false);
}
} // namespace

void SetDisplayList(const void* const* handles, int32_t count)
{
    s_Displays.clear();
    for (int32_t i = 0; i < count && handles != nullptr; ++i)
        s_Displays.push_back(handles[i]);
    RecreateScriptDisplayList();
}

int32_t GetDisplayCount()
{
    return int32_t(s_Displays.size());
}

const void* GetDisplayHandle(int32_t index)
{
    return index >= 0 && size_t(index) < s_Displays.size() ? s_Displays[size_t(index)] : nullptr;
}

int32_t GetDisplayIndex(const void* handle)
{
    for (size_t i = 0; i < s_Displays.size(); ++i)
        if (s_Displays[i] == handle)
            return int32_t(i);
    return -1;
}
