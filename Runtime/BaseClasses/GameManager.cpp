#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(GameManager, 9, "")
IMPLEMENT_ABSTRACT_OBJECT_CLASS(GlobalGameManager, 6, "")
IMPLEMENT_ABSTRACT_OBJECT_CLASS(LevelGameManager, 3, "")

void GameManager::CleanupBeforeDestroy()
{
    // A manager may be registered under more than one index.
    RemoveManagerFromContext(this);
    Object::CleanupBeforeDestroy();
}

const char* GlobalGameManager::GetName() const
{
    return GetType()->className;
}

const char* LevelGameManager::GetName() const
{
    return GetType()->className;
}

IMPLEMENT_OBJECT_SERIALIZE(GameManager)
IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)
