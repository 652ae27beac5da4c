#include "Runtime/Animation/TorvikAnimation.h"

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/Torvik/Controller.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace
{
TorvikAnimation* s_Animation = nullptr;
}

void TorvikAnimation::RegisterCustomBinding(int32_t classID, int32_t customType, const IAnimationBinding* binding)
{
    AnimationBindingRegistry::RegisterCustomBinding(classID, customType, binding);
}

void InitializeTorvikAnimation()
{
    if (s_Animation != nullptr)
        return;
    CRC32Table();
    torvik::InitializeRootMotionBindingNames();
    torvik::RegisterControllerConstantRenames();
    AnimationBindingRegistry::Initialize();
    s_Animation = new TorvikAnimation();
    SetTorvikAnimationInterface(s_Animation);
}

void CleanupTorvikAnimation()
{
    if (s_Animation == nullptr)
        return;
    if (GetTorvikAnimationInterface() == s_Animation)
        SetTorvikAnimationInterface(nullptr);
    delete s_Animation;
    s_Animation = nullptr;
    AnimationBindingRegistry::Cleanup();
}
