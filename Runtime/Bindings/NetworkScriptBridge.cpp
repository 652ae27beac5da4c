// What the legacy networking asks of scripts, installed by the engine start-up: which
// components are scripts, calls by name on a game object's scripts with their arguments decoded
// by the methods' parameter types, "OnSerializeNetworkView" over a BitStream around the packer in
// use, "OnNetworkInstantiate" over a new hierarchy, and the names of [RPC] methods as script
// classes are cached. Main thread only.
#include "Runtime/Bindings/NetworkScriptBridge.h"

#include <cstring>
#include <deque>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"

namespace
{
enum class ParameterKind
{
    kBool,
    kInt,
    kFloat,
    kString,
    kPlayer,
    kViewID,
    kVector3,
    kQuaternion,
    kMessageInfo,
    kUnsupported,
};

ParameterKind KindOf(ScriptingTypePtr type)
{
    if (type == nullptr || ScriptingTypeIsByRef(type))
        return ParameterKind::kUnsupported;
    ScriptingClassPtr klass = ScriptingClassFromType(type);
    if (klass == nullptr)
        return ParameterKind::kUnsupported;
    const std::string space = ScriptingClassGetNamespace(klass), name = ScriptingClassGetName(klass);
    if (space == "System")
    {
        if (name == "Boolean")
            return ParameterKind::kBool;
        if (name == "Int32")
            return ParameterKind::kInt;
        if (name == "Single")
            return ParameterKind::kFloat;
        if (name == "String")
            return ParameterKind::kString;
    }
    if (space == "QuellinEngine")
    {
        if (name == "NetworkPlayer")
            return ParameterKind::kPlayer;
        if (name == "NetworkViewID")
            return ParameterKind::kViewID;
        if (name == "Vector3")
            return ParameterKind::kVector3;
        if (name == "Quaternion")
            return ParameterKind::kQuaternion;
        if (name == "NetworkMessageInfo")
            return ParameterKind::kMessageInfo;
    }
    // Arrays of values are not taken yet: their element bytes would need the element's class.
    return ParameterKind::kUnsupported;
}

// Decodes one argument per parameter and calls the method: false when the parameters do not fit
// the stream or the call threw.
bool InvokeRPCMethod(CodeBehaviour& script, ScriptingMethodPtr method, netkit::BitStream& stream,
                     const NetworkMessageInfo& info)
{
    ScriptingObjectPtr instance = script.GetInstance();
    if (instance == nullptr)
        return false;
    ScriptingCall call(instance, method);
    call.instanceID = script.GetInstanceID();
    StatePacker packer(stream, nullptr, nullptr, 0, true);
    // Values the call points at live until it returns.
    std::deque<NetworkViewID> ids;
    std::deque<Vector3f> vectors;
    std::deque<Quaternionf> rotations;
    NetworkMessageInfo infoValue = info;
    bool fits = true;
    const uint32_t count = ScriptingMethodGetParamCount(method);
    for (uint32_t i = 0; i < count && fits; ++i)
    {
        switch (KindOf(ScriptingMethodGetParamType(method, i)))
        {
            case ParameterKind::kBool:
            {
                bool value = false;
                packer.Serialize(value);
                call.Arguments().AddBool(value);
                break;
            }
            case ParameterKind::kInt:
            case ParameterKind::kPlayer:
            {
                int value = 0;
                packer.Serialize(value);
                call.Arguments().AddInt(value);
                break;
            }
            case ParameterKind::kFloat:
            {
                float value = 0.0f;
                packer.Serialize(value, -1.0f);
                call.Arguments().AddFloat(value);
                break;
            }
            case ParameterKind::kString:
            {
                std::string value;
                packer.Serialize(value);
                call.Arguments().AddString(value.c_str());
                break;
            }
            case ParameterKind::kViewID:
                ids.emplace_back();
                packer.Serialize(ids.back());
                call.Arguments().AddStruct(&ids.back());
                break;
            case ParameterKind::kVector3:
                vectors.push_back(Vector3f(0, 0, 0));
                packer.Serialize(vectors.back(), -1.0f);
                call.Arguments().AddStruct(&vectors.back());
                break;
            case ParameterKind::kQuaternion:
                rotations.push_back(Quaternionf{0, 0, 0, 1});
                packer.Serialize(rotations.back(), -1.0f);
                call.Arguments().AddStruct(&rotations.back());
                break;
            case ParameterKind::kMessageInfo: call.Arguments().AddStruct(&infoValue); break;
            case ParameterKind::kUnsupported: fits = false; break;
        }
    }
    if (!fits || !packer.IsOk())
    {
        char text[512];
        std::snprintf(text, sizeof(text),
                      "Failed to invoke arriving RPC method because the parameters didn't match the function "
                      "declaration. '%s' of '%s'.",
                      ScriptingMethodGetName(method), ScriptingClassGetName(ScriptingMethodGetClass(method)));
        LogErrorMessage(text);
        return false;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception, false);
    if (exception != nullptr)
        return false;
    // A call that returns an enumerator goes on as a coroutine of its script, as a message does.
    StartCoroutineFromResult(script, method, result);
    return true;
}

bool IsScript(Component& component)
{
    return component.IsDerivedFrom<CodeBehaviour>();
}

void CallRPCOnScripts(GameObject& gameObject, const char* name, netkit::BitStream& arguments,
                      const NetworkMessageInfo& info)
{
    const size_t start = arguments.ReadBit();
    ScriptingClassPtr rpcAttribute = GetCommonScriptingClasses().rpc;
    bool found = false;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!IsScript(component))
            continue;
        CodeBehaviour& script = static_cast<CodeBehaviour&>(component);
        ScriptingClassPtr klass = script.GetClass();
        ScriptingMethodPtr method =
            klass != nullptr ? ScriptingClassFindMethodInHierarchy(klass, name, kScriptingSearchInstanceOnly) : nullptr;
        if (method == nullptr)
        {
            if (script.GetInstance() != nullptr)
                continue;
            LogErrorMessage(std::string("RPC call failed because the script couldn't be loaded. The function was '") +
                            name + "'.");
            return;
        }
        if (rpcAttribute == nullptr || !ScriptingMethodHasAttribute(method, rpcAttribute))
        {
            LogErrorMessage(std::string("RPC call failed because the function '") + name + "' in '" +
                            ScriptingClassGetName(klass) +
                            "' does not have the RPC attribute. You need to add the RPC attribute in front of the "
                            "function declaration");
            return;
        }
        found = true;
        arguments.SetReadBit(start);
        if (InvokeRPCMethod(script, method, arguments, info))
            return;
    }
    if (!found)
        LogErrorMessage(std::string("RPC call failed because the function '") + name +
                        "' does not exist in any script attached to'" + gameObject.GetName() + "'");
}

bool SerializeScriptState(Component& component, StatePacker& packer, const NetworkMessageInfo& info)
{
    CodeBehaviour& script = static_cast<CodeBehaviour&>(component);
    ScriptingObjectPtr instance = script.GetInstance();
    ScriptingClassPtr klass = script.GetClass();
    ScriptingClassPtr streamClass = GetCommonScriptingClasses().bitStream;
    if (instance == nullptr || klass == nullptr || streamClass == nullptr)
        return false;
    ScriptingMethodPtr method =
        ScriptingClassFindMethodInHierarchy(klass, "OnSerializeNetworkView", kScriptingSearchInstanceOnly);
    if (method == nullptr)
        return false;
    ScriptingObjectPtr stream = ScriptingObjectNew(streamClass);
    if (stream == nullptr)
        return false;
    // The stream's first field holds the packer for the length of the call only.
    StatePacker* pointer = &packer;
    std::memcpy(reinterpret_cast<char*>(stream) + kScriptingObjectHeaderSize, &pointer, sizeof(pointer));
    NetworkMessageInfo value = info;
    ScriptingCall call(instance, method);
    call.instanceID = script.GetInstanceID();
    call.Arguments().AddObject(stream);
    call.Arguments().AddStruct(&value);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception, false);
    pointer = nullptr;
    std::memcpy(reinterpret_cast<char*>(stream) + kScriptingObjectHeaderSize, &pointer, sizeof(pointer));
    return true;
}

void CallOnNetworkInstantiate(Transform& transform, const NetworkMessageInfo& info)
{
    GameObject& go = transform.GetGameObject();
    for (int32_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Component& component = go.GetComponentAtIndex(i);
        if (!IsScript(component))
            continue;
        CodeBehaviour& script = static_cast<CodeBehaviour&>(component);
        ScriptingObjectPtr instance = script.GetInstance();
        if (instance == nullptr)
        {
            if (NetworkManager* net = GetNetworkManager())
                net->NetworkError(&go, "Network instantiated object, %s, has a missing script component attached",
                                  go.GetName());
            continue;
        }
        ScriptingMethodPtr method = ScriptingClassFindMethodInHierarchy(script.GetClass(), "OnNetworkInstantiate",
                                                                        kScriptingSearchInstanceOnly);
        if (method == nullptr)
            continue;
        NetworkMessageInfo value = info;
        ScriptingCall call(instance, method);
        call.instanceID = script.GetInstanceID();
        call.Arguments().AddStruct(&value);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception, false);
    }
    for (int32_t c = 0; c < transform.GetChildrenCount(); ++c)
        CallOnNetworkInstantiate(transform.GetChild(c), info);
}

void CallOnNetworkInstantiateOf(GameObject& root, const NetworkMessageInfo& info)
{
    if (Transform* transform = root.QueryComponent<Transform>())
        CallOnNetworkInstantiate(*transform, info);
}

void OnRPCMethodCached(const char* methodName, const ScriptMethodEntry&)
{
    NetworkManager::NoteScriptRPCName(methodName);
}

const NetworkScriptBridge kBridge = {&IsScript, &CallRPCOnScripts, &SerializeScriptState, &CallOnNetworkInstantiateOf};
} // namespace

void InstallNetworkScriptBridge(bool install)
{
    SetNetworkScriptBridge(install ? &kBridge : nullptr);
    SetScriptingCallbackHook(install ? &OnRPCMethodCached : nullptr);
}
