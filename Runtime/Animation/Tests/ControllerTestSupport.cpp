#include "Runtime/Animation/Tests/ControllerTestSupport.h"

#include <new>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Serialize/SerializeTransfer.h"

template<class TransferFunction>
void TestAnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(TestAnimatorController, 990930, "")
IMPLEMENT_OBJECT_SERIALIZE(TestAnimatorController)

namespace
{
void HandleAnimatorMove(Component* receiver, int32_t, MessageData&)
{
    TestAnimatorMoveReceiver& self = *static_cast<TestAnimatorMoveReceiver*>(receiver);
    ++self.moves;
    if (const Animator* animator = self.GetGameObject().QueryComponent<Animator>())
        self.lastDelta = animator->GetDeltaPosition();
}
} // namespace

IMPLEMENT_OBJECT_CLASS_FULL(TestAnimatorMoveReceiver, 990931, "", false, &TestAnimatorMoveReceiver::InitializeClass,
                            nullptr, nullptr)

void TestAnimatorMoveReceiver::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<TestAnimatorMoveReceiver>(), kOnAnimatorMove,
                                                &HandleAnimatorMove, nullptr);
}

void RegisterAnimationTestClasses()
{
    RegisterClass_TestAnimatorController();
    RegisterClass_TestAnimatorMoveReceiver();
}

AnimationClip* NewTimedClip(const char* name, float length)
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    torvik::memory::Allocator& alloc = clip->GetClipAllocator();
    auto* muscle = new (alloc.Allocate(sizeof(torvik::ClipMuscleConstant), 16)) torvik::ClipMuscleConstant();
    muscle->m_StartTime = 0.0f;
    muscle->m_StopTime = length;
    muscle->m_Clip.Set(new (alloc.Allocate(sizeof(torvik::Clip), 16)) torvik::Clip());
    clip->SetMuscleClip(muscle, sizeof(torvik::ClipMuscleConstant));
    return clip;
}
