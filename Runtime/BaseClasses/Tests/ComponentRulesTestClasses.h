#pragma once
// Stand-ins registered under the names of the component rule table (the real classes live in
// modules above the object model), a script behaviour stand-in registered as "CodeBehaviour" with
// script classes of its own, and the script hooks that answer for them.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/NamedObject.h"

// In their own namespace: the engine's real classes of the same names (an asset bundle, later a
// camera or a material) may be linked into the same test program.
namespace rules_test
{
#define RULES_STAND_IN(klass, base)                                                     \
    class klass : public base                                                           \
    {                                                                                   \
        QUELLIN_OBJECT_CLASS(klass, base)                                               \
    public:                                                                             \
        klass(MemLabelIdentifier label, ObjectCreationMode mode) : base(label, mode) {} \
    };

RULES_STAND_IN(Renderer, Component)
RULES_STAND_IN(MeshRenderer, Renderer)
RULES_STAND_IN(SpriteRenderer, Renderer)
RULES_STAND_IN(MeshFilter, Component)
RULES_STAND_IN(TextMesh, Component)
RULES_STAND_IN(Rigidbody, Component)
RULES_STAND_IN(Rigidbody2D, Component)
RULES_STAND_IN(Collider, Component)
RULES_STAND_IN(BoxCollider, Collider)
RULES_STAND_IN(SphereCollider, Collider)
RULES_STAND_IN(Collider2D, Component)
RULES_STAND_IN(Canvas, Component)
RULES_STAND_IN(Camera, Component)
RULES_STAND_IN(AudioBehaviour, Component)
RULES_STAND_IN(AudioSource, AudioBehaviour)
RULES_STAND_IN(AudioListener, AudioBehaviour)
RULES_STAND_IN(AudioEchoFilter, Component)
RULES_STAND_IN(Material, NamedObject)
RULES_STAND_IN(AssetBundle, NamedObject)

// Records the name of the thread its destructor runs on.
class DestructorProbe : public Component
{
    QUELLIN_OBJECT_CLASS(DestructorProbe, Component)
public:
    DestructorProbe(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
    ~DestructorProbe() override;
    static std::vector<std::string> ThreadNames();
    static void Clear();
};

// A script class of the fake script side.
struct FakeScriptClass
{
    std::string name;
    std::string nameSpace;
    const FakeScriptClass* base = nullptr;
    bool hasScript = true; // the scripting manager holds a script object for it
    int32_t status = 0;
    bool editorScript = false;
    bool disallowMultiple = false; // carries the one-per-game-object mark itself
    std::vector<const FakeScriptClass*> required;
    const RTTI* nativeType = nullptr; // an engine class's script-side class
};

// The script behaviour stand-in.
class FakeCodeBehaviour : public Behaviour
{
    QUELLIN_OBJECT_CLASS(FakeCodeBehaviour, Behaviour)
public:
    FakeCodeBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}

    const FakeScriptClass* script = nullptr;
    bool beingDestroyed = false;
    // Run by the before-destroy step, after the mark is set.
    void (*onDestroy)(FakeCodeBehaviour& self) = nullptr;
    // Makes script assignment destroy the new behaviour.
    static bool s_DestroyOnAssign;
};

const ComponentScriptHooks& FakeScriptHooks();
// The fake script classes a test may add to (found by name for AddComponentByClassName).
std::vector<const FakeScriptClass*>& FakeScripts();

void RegisterComponentRulesTestClasses();
} // namespace rules_test
