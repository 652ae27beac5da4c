#pragma once
// Shared set-up of the bindings' tests: the engine start-up with the script runtime and the
// engine's class list, a tag manager and a scripting manager (the engine's script API and the
// tests' own image) in their global slots, and helpers to call internal calls the way script stubs
// do. Log lines are recorded with LogRecorder (Tests/Support/LogRecorder.h).

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Logging/LogType.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"

// Internal calls registered when the runtime started, before any test registered its own.
extern int g_InternalCallsAtStartup;

// The native function a stub with this signature text resolves to; raises MissingMethodException
// when there is none. References are passed as System::Object* (as stubs pass their classes).
template<class Sig>
Sig* ResolveStub(const char* signature)
{
    return scriptrt::ResolveInternalCall<Sig>(signature);
}
inline System::Object* Managed(ScriptingObjectPtr object)
{
    return reinterpret_cast<System::Object*>(object);
}
inline ScriptingObjectPtr Engine(System::Object* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}
std::string ManagedText(System::Object* string); // UTF-8 of a managed string, "<null>" for null

// "Namespace.Class: message" of the managed exception `f` raises, "" when it raises none.
std::string RaisedBy(const std::function<void()>& f);

// A game object with its transform, named `name`.
GameObject& MakeGameObject(const char* name);
// Destroys the game object, its components and everything below it, deepest first.
void DestroyGameObject(GameObject& gameObject);
// The wrapper of a native object (made on first use).
System::Object* WrapperOf(Object* native);
