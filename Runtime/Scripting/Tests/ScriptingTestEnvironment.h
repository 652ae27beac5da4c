#pragma once
// Shared set-up of the scripting tests: the engine start-up with the script runtime, the build's
// classes and a few test classes, and a CodeManager in
// slot 5 that has loaded the engine's script API and the tests' own image, as after the global
// managers load. Log lines are recorded with LogRecorder (Tests/Support/LogRecorder.h).

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Core/Logging/LogType.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Ref.h"

class CodeScriptCache;

// A native subclass of the script behaviour class.
class TestDerivedCodeBehaviour : public CodeBehaviour
{
    QUELLIN_OBJECT_CLASS(TestDerivedCodeBehaviour, CodeBehaviour)
public:
    TestDerivedCodeBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : CodeBehaviour(label, mode) {}
};

// A native component class with no script class of its own.
class TestNativeGadget : public Component
{
    QUELLIN_OBJECT_CLASS(TestNativeGadget, Component)
public:
    TestNativeGadget(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
};

// Test classes registered by other test files before the types are numbered.
void RegisterLoadOrderTestClasses();
void RegisterScriptFieldTestClasses();

// The manager of the environment.
CodeManager& TestCodeManager();
// The name of the tests' script image.
extern const char kTestAssembly[];

// The engine's view of a managed object.
inline ScriptingObjectPtr Managed(System::Object* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}
template<class T>
inline ScriptingObjectPtr Managed(const scriptrt::Ref<T>& ref)
{
    return Managed(ref.object());
}
