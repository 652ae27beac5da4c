#pragma once
// ComponentRules: the one set of rules every run-time component addition goes through. The class
// must be a component class, the game object must accept it, components the class requires are
// added first, conflicting and duplicate components are refused, and script behaviours must be
// valid scripts. A refused request changes nothing on the game object.
//
//     EngineString error;
//     Component* text = AddComponentChecked(*ship, textMeshClassID, nullptr, &error);   // MeshRenderer first
//     if (text == nullptr) LogString(error);
//     AddComponentByClassName(*ship, "QuellinEngine.Camera", &error);
//     GameObject* go = CreateGameObjectWithComponentList("Ship", true, 0, "MeshFilter", "MeshRenderer", nullptr);
//
// The rule tables name classes; classes not registered when the tables are built (on first use)
// have no rules. Script behaviours (class 114) are checked through ComponentScriptHooks, which the
// scripting layer installs. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectBridge.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"

class Component;
class GameObject;
struct RTTI;

enum
{
    kCodeBehaviourClassID = 114,
    kTransformClassID = 4,
    kRectTransformClassID = 224,
};

// A script-side class, opaque below the scripting layer.
typedef const void* ScriptClassRef;

// What a script-side type stands for (ComponentScriptHooks::resolveScriptType).
enum
{
    kScriptTypeNoClass = 0,
    kScriptTypeBehaviourBase = 1,
    kScriptTypeBehaviourClass = 2,
    kScriptTypeOther = 3,
};

// A type a script class requires: the native class to add (when the type is an engine component
// class), else the script class of the script object held for it (null: none, and the requirement
// is skipped).
struct ScriptRequirement
{
    ScriptClassRef type;
    const RTTI* nativeType;
    ScriptClassRef scriptClass;
};

// What the rules need from the script side. Every member may be null (nothing is known then).
struct ComponentScriptHooks
{
    // False when the scripting manager holds no script object for the class; else its status
    // (0 usable; -1 not compiled, -3 name mismatch, -4 abstract, -5 interface, -6 generic, other:
    // not a behaviour), whether it is an editor script, and its name.
    bool (*getScriptStatus)(ScriptClassRef scriptClass, int32_t* status, bool* isEditorScript, EngineString* name);
    // The class in the base chain that allows one instance per game object, or null.
    ScriptClassRef (*getClassDisallowingMultiple)(ScriptClassRef scriptClass);
    // The types the class requires (through its attributes), in order.
    void (*getRequiredComponents)(ScriptClassRef scriptClass, dynamic_array<ScriptRequirement>& out);
    // The script class of a script behaviour (its managed instance's class), or null.
    ScriptClassRef (*getBehaviourScriptClass)(const Component& behaviour);
    // The script-side class that stands for a native class, or null.
    ScriptClassRef (*getScriptClassOfNativeType)(const RTTI* type);
    // True when klass is base or derives from it.
    bool (*isScriptClassDerivedFrom)(ScriptClassRef klass, ScriptClassRef base);
    // The class's name alone, and its namespace-qualified name.
    void (*getScriptClassName)(ScriptClassRef klass, bool qualified, EngineString& out);
    // Gives a new script behaviour its script (the script object held for the class, else the class
    // itself). The behaviour may destroy itself while doing so.
    void (*assignScript)(Component& behaviour, ScriptClassRef scriptClass);
    // The name of the script behaviour's script, for messages.
    void (*getBehaviourScriptName)(const Component& behaviour, EngineString& out);
    // A script behaviour's own being-destroyed mark.
    bool (*isBehaviourBeingDestroyed)(const Component& behaviour);
    // The class of the script among the scripting manager's scripts whose class name is the text.
    ScriptClassRef (*findScriptClassByName)(const char* className);
    // Sorts a script-side type object for AddComponentFromScript: kScriptTypeNoClass,
    // kScriptTypeBehaviourBase, kScriptTypeBehaviourClass (a script object is made for it when the
    // scripting manager holds none; klass is set) or kScriptTypeOther (name gets the class name).
    int32_t (*resolveScriptType)(ScriptingObjectPtr typeObject, ScriptClassRef* klass, EngineString* name);
    // The managed object of a native object (made when it has none yet).
    ScriptingObjectPtr (*getManagedObject)(Object& object);
    // A component's step before it is destroyed on its own (a script behaviour marks itself and runs
    // its disable and destroy callbacks).
    void (*beforeDestroyComponent)(Component& component);
};

// Installs the hooks (null removes them). The table must outlive its installation.
void SetComponentScriptHooks(const ComponentScriptHooks* hooks);
const ComponentScriptHooks* GetComponentScriptHooks();

// ---- The tables

// Class ids the game object must hold before a component of the class is added (exact class;
// the table already holds the entries inherited from base classes). Null when none.
const dynamic_array<const RTTI*>* GetRequiredComponentTypes(const RTTI* type);
// Classes whose components exclude this class. Null when none.
const dynamic_array<const RTTI*>* GetConflictingComponentTypes(const RTTI* type);
// True when a game object may hold more than one component of exactly this class.
bool IsMultipleComponentAllowed(const RTTI* type);
// Frees the tables; the next lookup builds them again from the classes registered then.
void CleanupComponentRules();

// ---- Adding components

// Checks the whole request; when it passes, creates every needed component (requirements first)
// and returns the one of the requested class. On refusal the reason is written to error (when
// given) and nothing changes.
Component* AddComponentChecked(GameObject& gameObject, int32_t classID, ScriptClassRef scriptClass,
                               EngineString* error);
// A leading "QuellinEngine." is dropped; a native component class, else a script of that class
// name, else the doesn't-exist or not-a-component text.
Component* AddComponentByClassName(GameObject& gameObject, const char* className, EngineString* error);
// Creates and attaches without checks (the object model's repair of a missing transform).
Component* AddComponentOfClass(GameObject& gameObject, int32_t classID);
// The game object's first script behaviour whose script class has that name (without its
// namespace); null when none has.
Component* FindScriptBehaviourByClassName(const GameObject& gameObject, const char* className);
// A new named game object (hide flags set, activated when activate is set) with the components
// named by the null-ended list, each failure logged as an error.
GameObject* CreateGameObjectWithComponentList(const char* name, bool activate, uint32_t hideFlags,
                                              const char* firstClassName, ...);
// The same with the names in an array.
GameObject* CreateGameObjectWithComponentArray(const char* name, bool activate, uint32_t hideFlags,
                                               const char* const* classNames, int32_t count);

// The script API's add-component call: the component as its managed object, or null with the
// reason logged (a warning for a type that is no engine type, the rules' text as a plain message).
ScriptingObjectPtr AddComponentFromScript(GameObject& gameObject, ScriptingObjectPtr typeObject);

// The steps, for callers that check without adding.
struct PendingComponent
{
    const RTTI* type;
    ScriptClassRef scriptClass;
};
bool CollectComponentsToAdd(GameObject& gameObject, const RTTI* type, ScriptClassRef scriptClass,
                            dynamic_array<PendingComponent>& result, dynamic_array<PendingComponent>& visited,
                            EngineString* error);
bool CheckRequiredClassIsConcrete(GameObject& gameObject, const RTTI* required, EngineString* error);
Component* AddComponentToGameObject(GameObject& gameObject, const RTTI* type, ScriptClassRef scriptClass,
                                    EngineString* error);
Component* CreateComponentOfClass(const RTTI* type, EngineString* error);
