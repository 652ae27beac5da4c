#pragma once
// What the scripting bridge tells the loader: which objects are script behaviours and scripts,
// the per-type load groups and awake orders (TypeLoadOrderTable.h), and the attachment of reading
// threads to the script runtime. Installed by the script class's start-up, removed at shut-down.
//
//     InstallScriptingLoadHooks();   // PathNamePersistentManager and LoadedObjectLists now ask the bridge

#include <cstdint>

class Object;

void InstallScriptingLoadHooks();
void RemoveScriptingLoadHooks();

// An object of class 114 (the script behaviour) or a subclass.
bool IsCodeBehaviourObject(Object* object);
// A CodeScript.
bool IsCodeScriptObject(Object* object);

// How a script behaviour takes its script before the loader reads its data (the script behaviour
// class installs it; null removes it).
typedef void BehaviourReadPreparation(Object* behaviour, int32_t scriptInstanceID, Object* script);
void SetBehaviourReadPreparation(BehaviourReadPreparation* prepare);
