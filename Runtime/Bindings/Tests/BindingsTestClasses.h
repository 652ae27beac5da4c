#pragma once
// Classes of the bindings' tests: a stand-in for the script behaviour class (when the build has
// none), a native component without a script class of its own, and script classes in the tests'
// image.

#include "Runtime/BaseClasses/Behaviour.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Corlib.h"

// Registered under the name "CodeBehaviour" when the engine's class list has no such class.
class BindingsTestScriptBehaviour : public Behaviour
{
    QUELLIN_OBJECT_CLASS(BindingsTestScriptBehaviour, Behaviour)
public:
    BindingsTestScriptBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// A component whose nearest script class is QuellinEngine.Component.
class BindingsTestGadget : public Component
{
    QUELLIN_OBJECT_CLASS(BindingsTestGadget, Component)
public:
    BindingsTestGadget(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
};

void RegisterBindingsTestClasses();
// The native type of script behaviours in this build (the stand-in or the engine's own).
const RTTI* ScriptBehaviourType();

namespace BindingsTest
{
class IDamageable : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IDamageable);

public:
    virtual int32_t Armor() = 0;
};

// A script behaviour class that implements an interface.
class Hull : public QuellinEngine::CodeBehaviour, public IDamageable
{
    SCRIPT_CLASS(Hull, QuellinEngine::CodeBehaviour);

public:
    int32_t Armor() override { return 3; }
};

// A script behaviour class nobody uses on the test objects.
class Sail : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Sail, QuellinEngine::CodeBehaviour);
};
} // namespace BindingsTest
