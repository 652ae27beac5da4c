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
public:
    GameManager(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label) {}

    void CleanupBeforeDestroy() override;

    virtual bool IsGameManager() const { return true; }
    // Overridden by the networking managers (indices 13 and 14); FrameHook runs once per frame.
    virtual void AuxiliaryHook() {}
    virtual void FrameHook() {}

    // A manager base streams no fields of its own.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
    }
};

class GlobalGameManager : public GameManager
{
    QUELLIN_OBJECT_CLASS(GlobalGameManager, GameManager)
public:
    GlobalGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : GameManager(label, mode) {}

    // The concrete class's name.
    const char* GetName() const override;

    // Nothing is stored for the base: every transfer kind leaves the object alone.
    void VirtualRedirectTransfer(BinaryWriteTransfer& transfer) override {}
    void VirtualRedirectTransfer(BinaryReadTransfer<false>& transfer) override {}
    void VirtualRedirectTransfer(ReferenceRemapTransfer& transfer) override {}
    void VirtualRedirectTransfer(TypeTreeBuildTransfer& transfer) override {}
    void VirtualRedirectTransfer(BinaryReadTransfer<true>& transfer) override {}
    void VirtualRedirectTransfer(TypeTreeReadTransfer& transfer) override {}
};

class LevelGameManager : public GameManager
{
    QUELLIN_OBJECT_CLASS(LevelGameManager, GameManager)
public:
    LevelGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : GameManager(label, mode) {}

    const char* GetName() const override;

    void VirtualRedirectTransfer(BinaryWriteTransfer& transfer) override {}
    void VirtualRedirectTransfer(BinaryReadTransfer<false>& transfer) override {}
    void VirtualRedirectTransfer(ReferenceRemapTransfer& transfer) override {}
    void VirtualRedirectTransfer(TypeTreeBuildTransfer& transfer) override {}
    void VirtualRedirectTransfer(BinaryReadTransfer<true>& transfer) override {}
    void VirtualRedirectTransfer(TypeTreeReadTransfer& transfer) override {}
};

void RegisterClass_GameManager();
void RegisterClass_GlobalGameManager();
void RegisterClass_LevelGameManager();
