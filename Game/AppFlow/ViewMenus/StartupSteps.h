#pragma once
// The main menu's start-up steps. Every service registered under IStartupStep is one step; the
// menu's flow skips the steps already done and runs the others in registration order, stopping at
// the first whose result fails. IStartupChecker, when one is registered, decides whether the steps
// run at all.
//
//     class Step : public BoundBehaviour, public IStartupStep { ... };   // registers on Awake
//
// The menu scene carries two: the profile store's load and the achievement definitions.
#include "Game/DataBinding/BoundBehaviour.h"
#include "Game/Foundation/ServiceResult.h"

namespace Game
{
class IStartupStep : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IStartupStep);

public:
    // True when the step has nothing left to do.
    virtual bool get_IsDone() = 0;
    // Starts the step; the result completes (or fails with a message) when it ends.
    virtual Ref<ServiceResult> Run() = 0;
    // Told at the start of the flow that the step counts as done.
    virtual void Skip() = 0;
};

class IStartupChecker : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IStartupChecker);

public:
    // False leaves the start-up steps unrun.
    virtual bool ShouldRunSteps() = 0;
};

// Loads the player's profile once per process.
class ProfileLoadStep : public BoundBehaviour, public IStartupStep
{
    SCRIPT_CLASS(ProfileLoadStep, BoundBehaviour);

public:
    struct Statics
    {
        bool done;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    bool get_IsDone() override { return S().done; }
    Ref<ServiceResult> Run() override;
    void Skip() override {}
};

// Loads the achievement definitions when the achievement manager has none.
class AchievementDefinitionsStep : public BoundBehaviour, public IStartupStep
{
    SCRIPT_CLASS(AchievementDefinitionsStep, BoundBehaviour);

public:
    bool get_IsDone() override;
    // Fails when the definitions table gave no achievement.
    Ref<ServiceResult> Run() override;
    void Skip() override {}
};
} // namespace Game
