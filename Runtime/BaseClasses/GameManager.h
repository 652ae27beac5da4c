#pragma once
// GameManager: base of the engine's singleton settings and services. Each kind sits at a fixed
// index of the global manager table (ManagerContext.h) and is reached through it:
//
//     TagManager* tags = static_cast<TagManager*>(GetGlobalManager(ManagerContext::kTagManager));
//
// GlobalGameManager subclasses live in "globalgamemanagers" (indices 0-23); LevelGameManager
// subclasses belong to a scene (indices 24-27). Destroying a manager clears every table entry
// that points to it.

#include "Runtime/BaseClasses/Object.h"

class GameManager : public Object
{
    QUELLIN_OBJECT_CLASS(GameManager, Object)
    // A manager base streams no fields of its own: its tree is the root "Base" alone.
    DECLARE_OBJECT_SERIALIZE()
public:
    GameManager(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label) {}

    void CleanupBeforeDestroy() override;

    virtual bool IsGameManager() const { return true; }
    // Overridden by the networking managers (indices 13 and 14); FrameHook runs once per frame.
    virtual void AuxiliaryHook() {}
    virtual void FrameHook() {}
};

class GlobalGameManager : public GameManager
{
    QUELLIN_OBJECT_CLASS(GlobalGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    GlobalGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : GameManager(label, mode) {}

    // The concrete class's name.
    const char* GetName() const override;
};

class LevelGameManager : public GameManager
{
    QUELLIN_OBJECT_CLASS(LevelGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    LevelGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : GameManager(label, mode) {}

    const char* GetName() const override;
};

// The bases store nothing: a concrete manager streams its own fields after them.
template<class TransferFunction>
void GameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void RegisterClass_GameManager();
void RegisterClass_GlobalGameManager();
void RegisterClass_LevelGameManager();
