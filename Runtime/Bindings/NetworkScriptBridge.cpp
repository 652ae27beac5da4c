// What the legacy networking asks of scripts, installed by the engine start-up: which
// components are scripts, calls by name on a game object's scripts with their arguments decoded
// by the methods' parameter types, "OnSerializeNetworkView" over a BitStream around the packer in
// use, "OnNetworkInstantiate" over a new hierarchy, and the names of [RPC] methods as script
// classes are cached. Main thread only.
#include "Runtime/Bindings/NetworkScriptBridge.h"

#include <climits>
#include <cstring>
#include <deque>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/RPCArguments.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "scriptrt/Class.h"

namespace
{
struct Parameter
{
    // A call's info consumes no bits; anything unsupported fails the call.
    enum Form
    {
        kValue,
        kArray,
        kMessageInfo,
        kUnsupported,
    };
    Form form = kUnsupported;
    RPCValueKind kind = RPCValueKind::kInt;
    ScriptingClassPtr elementClass = nullptr;
};

// The value kind of a class, false for a class calls cannot carry. Bytes only travel in arrays.
bool ValueKindOf(ScriptingClassPtr klass, bool inArray, RPCValueKind& kind)
{
    if (klass == nullptr)
        return false;
    const std::string space = ScriptingClassGetNamespace(klass), name = ScriptingClassGetName(klass);
    struct Entry
    {
        const char* space;
        const char* name;
        RPCValueKind kind;
        bool arrayOnly;
    };
    static const Entry kEntries[] = {
        {"System", "Boolean", RPCValueKind::kBool, false},
        {"System", "Byte", RPCValueKind::kByte, true},
        {"System", "Int32", RPCValueKind::kInt, false},
        {"System", "Single", RPCValueKind::kFloat, false},
        {"System", "String", RPCValueKind::kString, false},
        {"QuellinEngine", "NetworkPlayer", RPCValueKind::kPlayer, false},
        {"QuellinEngine", "NetworkViewID", RPCValueKind::kViewID, false},
        {"QuellinEngine", "Vector3", RPCValueKind::kVector3, false},
        {"QuellinEngine", "Quaternion", RPCValueKind::kQuaternion, false},
    };
    for (const Entry& e : kEntries)
        if (space == e.space && name == e.name)
        {
            if (e.arrayOnly && !inArray)
                return false;
            kind = e.kind;
            return true;
        }
    return false;
}

// The bytes one element takes in a managed array of the kind (texts hold references).
uint32_t ElementBytes(RPCValueKind kind)
{
    switch (kind)
    {
        case RPCValueKind::kBool:
        case RPCValueKind::kByte: return 1;
        case RPCValueKind::kInt:
        case RPCValueKind::kFloat:
        case RPCValueKind::kPlayer: return 4;
        case RPCValueKind::kString: return sizeof(ScriptingObjectPtr);
        case RPCValueKind::kViewID:
        case RPCValueKind::kVector3: return 12;
        case RPCValueKind::kQuaternion: return 16;
    }
    return 0;
}

Parameter ParameterOf(ScriptingTypePtr type)
{
    Parameter p;
    if (type == nullptr || ScriptingTypeIsByRef(type))
        return p;
    if (ScriptingTypeGetTypeCode(type) == scriptrt::kTypeSzArray)
    {
        ScriptingClassPtr element = ScriptingTypeGetClassOrElementClass(type);
        if (ValueKindOf(element, true, p.kind) && ScriptingClassArrayElementSize(element) == ElementBytes(p.kind))
        {
            p.form = Parameter::kArray;
            p.elementClass = element;
        }
        return p;
    }
    ScriptingClassPtr klass = ScriptingClassFromType(type);
    if (klass != nullptr && std::string(ScriptingClassGetNamespace(klass)) == "QuellinEngine" &&
        std::string(ScriptingClassGetName(klass)) == "NetworkMessageInfo")
        p.form = Parameter::kMessageInfo;
    else if (ValueKindOf(klass, false, p.kind))
        p.form = Parameter::kValue;
    return p;
}

// One value of the kind into `out` (an element's or a scalar's bytes); texts become managed
// strings in `text`. False when the stream ran out or a text was refused.
bool ReadValue(StatePacker& packer, RPCValueKind kind, void* out, ScriptingStringPtr* text)
{
    switch (kind)
    {
        case RPCValueKind::kBool:
        {
            bool value = false;
            packer.Serialize(value);
            *static_cast<bool*>(out) = value;
            break;
        }
        case RPCValueKind::kByte:
        {
            char value = 0;
            packer.Serialize(value);
            *static_cast<uint8_t*>(out) = static_cast<uint8_t>(value);
            break;
        }
        case RPCValueKind::kInt:
        case RPCValueKind::kPlayer:
        {
            int value = 0;
            packer.Serialize(value);
            std::memcpy(out, &value, sizeof(value));
            break;
        }
        case RPCValueKind::kFloat:
        {
            float value = 0.0f;
            packer.Serialize(value, -1.0f);
            std::memcpy(out, &value, sizeof(value));
            break;
        }
        case RPCValueKind::kString:
        {
            std::string value;
            packer.Serialize(value);
            *text = packer.IsOk() ? ScriptingStringNew(value.c_str()) : nullptr;
            break;
        }
        case RPCValueKind::kViewID:
        {
            NetworkViewID value;
            packer.Serialize(value);
            const uint32_t words[3] = {value.levelPrefix, value.id, value.type};
            std::memcpy(out, words, sizeof(words));
            break;
        }
        case RPCValueKind::kVector3:
        {
            Vector3f value(0, 0, 0);
            packer.Serialize(value, -1.0f);
            const float words[3] = {value.x, value.y, value.z};
            std::memcpy(out, words, sizeof(words));
            break;
        }
        case RPCValueKind::kQuaternion:
        {
            Quaternionf value{0, 0, 0, 1};
            packer.Serialize(value, -1.0f);
            const float words[4] = {value.x, value.y, value.z, value.w};
            std::memcpy(out, words, sizeof(words));
            break;
        }
    }
    return packer.IsOk();
}

// An array argument: its count checked against the bits left before the managed array exists.
ScriptingArrayPtr ReadArray(StatePacker& packer, const Parameter& p, bool& ok)
{
    int32_t count = 0;
    ok = ReadRPCArrayCount(packer.Stream(), p.kind, count);
    if (!ok)
        return nullptr;
    const uint32_t size = ElementBytes(p.kind);
    ScriptingArrayPtr array = ScriptingArrayNew(p.elementClass, size, count);
    if (array == nullptr)
    {
        ok = false;
        return nullptr;
    }
    for (int32_t i = 0; i < count && ok; ++i)
    {
        if (p.kind == RPCValueKind::kString)
        {
            ScriptingStringPtr text = nullptr;
            ok = ReadValue(packer, p.kind, nullptr, &text);
            if (ok)
                ScriptingArrayStoreReference(array, i, text);
        }
        else
            ok = ReadValue(packer, p.kind, ScriptingArrayElementPtr(array, i, size), nullptr);
    }
    return array;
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
    // Values the call points at live until it returns (managed ones on this stack, where the
    // collector sees them through the call's argument list).
    std::deque<NetworkViewID> ids;
    std::deque<Vector3f> vectors;
    std::deque<Quaternionf> rotations;
    NetworkMessageInfo infoValue = info;
    bool fits = true;
    const uint32_t count = ScriptingMethodGetParamCount(method);
    for (uint32_t i = 0; i < count && fits; ++i)
    {
        const Parameter p = ParameterOf(ScriptingMethodGetParamType(method, i));
        switch (p.form)
        {
            case Parameter::kUnsupported: fits = false; break;
            case Parameter::kMessageInfo: call.Arguments().AddStruct(&infoValue); break;
            case Parameter::kArray:
            {
                ScriptingArrayPtr array = ReadArray(packer, p, fits);
                if (fits)
                    call.Arguments().AddObject(array);
                break;
            }
            case Parameter::kValue:
            {
                uint8_t bytes[16] = {};
                ScriptingStringPtr text = nullptr;
                fits = ReadValue(packer, p.kind, bytes, &text);
                if (!fits)
                    break;
                switch (p.kind)
                {
                    case RPCValueKind::kBool: call.Arguments().AddBool(bytes[0] != 0); break;
                    case RPCValueKind::kByte: fits = false; break;
                    case RPCValueKind::kInt:
                    case RPCValueKind::kPlayer:
                    {
                        int32_t value;
                        std::memcpy(&value, bytes, sizeof(value));
                        call.Arguments().AddInt(value);
                        break;
                    }
                    case RPCValueKind::kFloat:
                    {
                        float value;
                        std::memcpy(&value, bytes, sizeof(value));
                        call.Arguments().AddFloat(value);
                        break;
                    }
                    case RPCValueKind::kString: call.Arguments().AddScriptingString(text); break;
                    case RPCValueKind::kViewID:
                        ids.emplace_back();
                        std::memcpy(&ids.back(), bytes, 12);
                        call.Arguments().AddStruct(&ids.back());
                        break;
                    case RPCValueKind::kVector3:
                        vectors.push_back(Vector3f(0, 0, 0));
                        std::memcpy(&vectors.back(), bytes, 12);
                        call.Arguments().AddStruct(&vectors.back());
                        break;
                    case RPCValueKind::kQuaternion:
                        rotations.push_back(Quaternionf{0, 0, 0, 1});
                        std::memcpy(&rotations.back(), bytes, 16);
                        call.Arguments().AddStruct(&rotations.back());
                        break;
                }
                break;
            }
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

bool WriteValue(RPCArgumentWriter& writer, RPCValueKind kind, const void* value, ScriptingStringPtr text)
{
    switch (kind)
    {
        case RPCValueKind::kBool: writer.Add(*static_cast<const bool*>(value)); break;
        case RPCValueKind::kByte: writer.Add(*static_cast<const uint8_t*>(value)); break;
        case RPCValueKind::kInt:
        case RPCValueKind::kPlayer:
        {
            int32_t v;
            std::memcpy(&v, value, sizeof(v));
            writer.Add(v);
            break;
        }
        case RPCValueKind::kFloat:
        {
            float v;
            std::memcpy(&v, value, sizeof(v));
            writer.Add(v);
            break;
        }
        case RPCValueKind::kString:
        {
            // A text past the limit would be cut on the way: refused instead.
            const std::string v = ScriptingStringToEngineString(text).c_str();
            if (v.size() >= StatePacker::kTextLimit)
                return false;
            writer.Add(v);
            break;
        }
        case RPCValueKind::kViewID:
        {
            uint32_t words[3];
            std::memcpy(words, value, sizeof(words));
            writer.Add(NetworkViewID{words[0], words[1], words[2]});
            break;
        }
        case RPCValueKind::kVector3:
        {
            float v[3];
            std::memcpy(v, value, sizeof(v));
            writer.Add(Vector3f(v[0], v[1], v[2]));
            break;
        }
        case RPCValueKind::kQuaternion:
        {
            float v[4];
            std::memcpy(v, value, sizeof(v));
            writer.Add(Quaternionf{v[0], v[1], v[2], v[3]});
            break;
        }
    }
    return true;
}

const NetworkScriptBridge kBridge = {&IsScript, &CallRPCOnScripts, &SerializeScriptState, &CallOnNetworkInstantiateOf};
} // namespace

void InstallNetworkScriptBridge(bool install)
{
    SetNetworkScriptBridge(install ? &kBridge : nullptr);
    SetScriptingCallbackHook(install ? &OnRPCMethodCached : nullptr);
}

bool WriteScriptRPCArguments(ScriptingArrayPtr arguments, netkit::BitStream& stream, std::string& error)
{
    RPCArgumentWriter writer(stream);
    const int64_t count = ScriptingArrayLengthSafe(arguments);
    for (int64_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr argument = ScriptingArrayLoadReference(arguments, i);
        const std::string position = "argument " + std::to_string(i + 1);
        if (argument == nullptr)
        {
            error = position + " is null";
            return false;
        }
        ScriptingClassPtr klass = ScriptingObjectGetClass(argument);
        RPCValueKind kind;
        if (klass != nullptr && klass->rank == 1 && ValueKindOf(klass->elementClass, true, kind) &&
            ScriptingClassArrayElementSize(klass->elementClass) == ElementBytes(kind))
        {
            const int64_t length = ScriptingArrayLength(argument);
            if (length > INT32_MAX)
            {
                error = position + " has too many elements";
                return false;
            }
            stream.Write(static_cast<int32_t>(length));
            const uint32_t size = ElementBytes(kind);
            for (int64_t e = 0; e < length; ++e)
            {
                const bool ok = kind == RPCValueKind::kString
                                    ? WriteValue(writer, kind, nullptr, ScriptingArrayLoadReference(argument, e))
                                    : WriteValue(writer, kind, ScriptingArrayElementPtr(argument, e, size), nullptr);
                if (!ok)
                {
                    error = position + " holds a text longer than " + std::to_string(StatePacker::kTextLimit - 1) +
                            " bytes";
                    return false;
                }
            }
            continue;
        }
        if (klass != nullptr && klass->rank == 0 && ValueKindOf(klass, false, kind))
        {
            const bool ok = kind == RPCValueKind::kString
                                ? WriteValue(writer, kind, nullptr, argument)
                                : WriteValue(writer, kind, ScriptingObjectUnbox(argument), nullptr);
            if (!ok)
            {
                error = position + " is a text longer than " + std::to_string(StatePacker::kTextLimit - 1) + " bytes";
                return false;
            }
            continue;
        }
        error = position + " of type " + (klass != nullptr ? ScriptingClassGetName(klass) : "?") +
                " cannot travel in a call";
        return false;
    }
    return true;
}
