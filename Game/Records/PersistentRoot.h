#pragma once
// PersistentRoot: a persistent singleton that only keeps its game object (and everything below it)
// through scene loads, from the moment it wakes.
//
//     // Boot scene: objects that must outlive the scene hang below the object holding it.
#include "Game/Foundation/Singletons.h"

namespace Game
{
class PersistentRoot : public PersistentSingleton<PersistentRoot>
{
    SCRIPT_CLASS(PersistentRoot, PersistentSingleton<PersistentRoot>);

public:
    void Awake();
};
} // namespace Game
