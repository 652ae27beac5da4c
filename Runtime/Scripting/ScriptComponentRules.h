#pragma once
// The script side of the component rules: answers the object model's questions about script
// behaviours (the status of a class's script, one-per-game-object classes, required components,
// class names and derivation) from the scripting manager's scripts and the engine's
// AttributeHelperEngine, and sorts the types the script API's AddComponent is given. The engine
// start-up installs the answers:
//
//     SetComponentScriptHooks(&GetScriptComponentHooks());
//
// The script behaviour class itself tells how a behaviour takes its script and how it is torn
// down, through ScriptBehaviourHooks; until it installs them a new behaviour gets no script.
//
//     int32_t tag = TagFromName(name);   // raises for a null or unknown name

#include <cstdint>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/Scripting/ScriptingApi.h"

class CodeScript;

struct ScriptBehaviourHooks
{
    // Gives a new behaviour its script: the script object held for the class (may be null, then
    // the class alone).
    void (*assignScript)(Component& behaviour, CodeScript* script, ScriptingClassPtr klass);
    // The behaviour's own being-destroyed mark.
    bool (*isBeingDestroyed)(const Component& behaviour);
    // Marks the behaviour and runs its disable and destroy callbacks before it is destroyed alone.
    void (*beforeDestroy)(Component& behaviour);
};
// The table must outlive its installation; null removes it.
void SetScriptBehaviourHooks(const ScriptBehaviourHooks* hooks);

const ComponentScriptHooks& GetScriptComponentHooks();

// The script among the scripting manager's scripts whose class is klass, or null.
CodeScript* FindScriptForClass(ScriptingClassPtr klass);

// The tag value of a name: a null name raises a null-reference exception "Tag: tag name is null.",
// an unknown one a QuellinException "Tag: %s is not defined.".
int32_t TagFromName(ScriptingStringPtr name);
