#pragma once
// Destruction on the spot, within the call: the checks that refuse it (each logged as an error),
// the removal of a component that no other component depends on, and the destruction of a game
// object with its whole transform hierarchy through batch deletion (BatchDelete.h).
//
//     DestroyObjectChecked(renderer, false);   // refused while a TextMesh needs it
//     DestroyObjectChecked(renderer, true);    // forced: the dependency test is skipped
//     DestroyObjectChecked(ship, false);       // the ship, its children and all their components
//
//     EngineString why;
//     if (!CanRemoveComponent(*renderer, &why)) ...
//
// The engine start-up installs DestroyObjectChecked as the delayed destruction's function, so the
// end-of-frame destruction of the script API runs the same checks. Main thread only.

#include "Runtime/Core/Strings/EngineString.h"

class Component;
class GameObject;
class Object;

// False when refused (or null); the reason is logged.
bool DestroyObjectChecked(Object* object, bool force);
// True when the component may be removed; otherwise the reason is written to error (when given).
bool CanRemoveComponent(Component& component, EngineString* error);
// False, after logging, when the object carries hide flag 64.
bool CheckObjectDestroyAllowed(Object& object);
void DestroyGameObjectHierarchy(GameObject& gameObject);

// The delayed destruction's form (the flag is not used by these rules).
void DestroyObjectCheckedDelayed(Object* object, bool allowDestroyingAssets);

// Called with each game object of a hierarchy about to be destroyed (scene bookkeeping, tools).
typedef void WillDestroyGameObjectHook(GameObject& gameObject);
void SetWillDestroyGameObjectHook(WillDestroyGameObjectHook* hook);
