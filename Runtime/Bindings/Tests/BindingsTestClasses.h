#pragma once
// Classes of the bindings' tests: a native component without a script class of its own, and
// script classes in the tests' image.

#include "Runtime/BaseClasses/Behaviour.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Corlib.h"

// A component whose nearest script class is QuellinEngine.Component.
class BindingsTestGadget : public Component
{
    QUELLIN_OBJECT_CLASS(BindingsTestGadget, Component)
public:
    BindingsTestGadget(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
};

void RegisterBindingsTestClasses();
// The native type of script behaviours (CodeBehaviour).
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

// A script behaviour class below another: a query for Hull finds it, one for it finds no Hull.
class ArmouredHull : public Hull
{
    SCRIPT_CLASS(ArmouredHull, Hull);
};

// A script behaviour class nobody uses on the test objects.
class Sail : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Sail, QuellinEngine::CodeBehaviour);
};
} // namespace BindingsTest
