#pragma once
// Script stand-ins for the Director's tests: classes with a base chain and declared methods,
// objects that record the callbacks they receive, and the hooks that connect them.

#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"

#include <set>
#include <string>
#include <vector>

struct ScriptClass
{
    ScriptClass* base = nullptr;
    std::set<std::string> methods;
    bool generic = false;
    bool valueType = false;
};

struct ScriptObject
{
    ScriptClass* klass = nullptr;
    std::vector<std::string> calls;
    std::vector<FrameData> frames;
    PlayableHandle handle;
};

namespace DirectorTest
{
// The common class every script playable derives from.
inline ScriptClass g_PlayableClass;
inline std::vector<ScriptObject*> g_Created;
inline int g_FindMethodCalls = 0;

inline void InstallHooks()
{
    PlayableScriptHooks hooks;
    hooks.getClass = [](ScriptObject* object) { return object->klass; };
    hooks.getBaseClass = [](ScriptClass* klass) { return klass->base; };
    hooks.isGeneric = [](ScriptClass* klass) { return klass->generic; };
    hooks.isValueType = [](ScriptClass* klass) { return klass->valueType; };
    hooks.findMethod = [](ScriptClass* klass, const char* name, int32_t) -> void* {
        ++g_FindMethodCalls;
        auto found = klass->methods.find(name);
        return found != klass->methods.end() ? const_cast<std::string*>(&*found) : nullptr;
    };
    hooks.createObject = [](ScriptClass* klass) {
        ScriptObject* object = new ScriptObject;
        object->klass = klass;
        g_Created.push_back(object);
        return object;
    };
    hooks.setHandle = [](ScriptObject* object, void*, const PlayableHandle& handle) { object->handle = handle; };
    hooks.createStrongHandle = [](ScriptObject*) { return 7u; };
    hooks.freeHandle = [](uint32_t) {};
    hooks.callFrame = [](void* method, ScriptObject* object, const FrameData& frame, ScriptObject*) {
        object->calls.push_back(*static_cast<std::string*>(method));
        object->frames.push_back(frame);
    };
    hooks.callSetTime = [](void* method, ScriptObject* object, float time) {
        object->calls.push_back(*static_cast<std::string*>(method) + " " + std::to_string(time));
    };
    hooks.callSetPlayState = [](void* method, ScriptObject* object, int32_t state) {
        object->calls.push_back(*static_cast<std::string*>(method) + " " + std::to_string(state));
    };
    hooks.callDestroy = [](void* method, ScriptObject* object) {
        object->calls.push_back(*static_cast<std::string*>(method));
    };
    hooks.playableClass = [] { return &g_PlayableClass; };
    SetPlayableScriptHooks(hooks);
}

inline void FreeObjects()
{
    for (ScriptObject* object : g_Created)
        delete object;
    g_Created.clear();
}
} // namespace DirectorTest
