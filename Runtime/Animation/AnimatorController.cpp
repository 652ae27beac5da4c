#include "Runtime/Animation/AnimatorController.h"

#include <algorithm>
#include <new>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Torvik/Controller.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(AnimatorController, 91, "", false, &AnimatorController::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)

using namespace torvik;

namespace
{
// The value mask of a layer with a skeleton mask: the transform values of the listed nodes that
// weigh above 0; every other value passes.
ValueArrayMask* LayerMask(const SkeletonMask& skeleton, const ValueArrayConstant& values, memory::Allocator& alloc)
{
    ValueArrayMask* mask = CreateValueArrayMask(&values, alloc);
    SetValueArrayMask(mask, true);
    for (uint32_t v = 0; v < values.m_Count; ++v)
    {
        const ValueConstant& value = values.m_ValueArray[v];
        bool* group = nullptr;
        if (value.m_Type == kPositionType)
            group = mask->m_PositionValues.Get();
        else if (value.m_Type == kQuaternionType)
            group = mask->m_QuaternionValues.Get();
        else if (value.m_Type == kScaleType)
            group = mask->m_ScaleValues.Get();
        if (group == nullptr)
            continue;
        bool listed = false;
        for (uint32_t e = 0; e < skeleton.m_Count && !listed; ++e)
            listed = skeleton.m_Data[e].m_PathHash == value.m_ID && skeleton.m_Data[e].m_Weight > 0.0f;
        group[value.m_Index] = listed;
    }
    return mask;
}
} // namespace

AnimatorController::AnimatorController(MemLabelIdentifier label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Allocator(4096), m_BindingAllocator(kMemAnimation)
{
}

AnimatorController::~AnimatorController()
{
    FreeBindings();
}

void AnimatorController::InitializeClass()
{
    RegisterControllerConstantRenames();
}

void AnimatorController::FreeBindings()
{
    DestroyAnimationSetBindings(m_Bindings, m_BindingAllocator);
    m_Bindings = nullptr;
}

void AnimatorController::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    FreeBindings();
    NotifyUsers("OnDidModifyAnimatorController");
}

const ControllerConstant* AnimatorController::GetConstant(bool)
{
    return m_Valid ? m_Controller : nullptr;
}

const std::vector<AnimationClipOverride>& AnimatorController::GetClipOverrides() const
{
    static const std::vector<AnimationClipOverride> kNone;
    return kNone;
}

void AnimatorController::SetConstant(ControllerConstant* constant, uint32_t size)
{
    FreeBindings();
    m_Controller = constant;
    m_ControllerSize = constant != nullptr ? size : 0;
    Validate();
}

void AnimatorController::Validate()
{
    m_Valid = false;
    if (m_Controller == nullptr)
        return;
    std::sort(m_BehaviourIndexTable.entries.begin(), m_BehaviourIndexTable.entries.end());
    const char* problem = CheckControllerConstant(*m_Controller, uint32_t(m_AnimationClips.size()));
    if (problem != nullptr)
    {
        LogErrorMessage(
            FormatString("The animator controller '%s' is damaged (%s) and is not used.", GetName(), problem).c_str());
        return; // its parts stay in the chain until the controller goes
    }
    m_Valid = true;
}

const AnimationSetBindings* AnimatorController::GetAnimationSetBindings()
{
    if (m_Bindings != nullptr || !m_Valid)
        return m_Bindings;
    std::vector<AnimationClip*> clips;
    clips.reserve(m_AnimationClips.size());
    for (const PPtr<AnimationClip>& clip : m_AnimationClips)
        clips.push_back(clip);
    const int32_t layers = int32_t(m_Controller->m_LayerCount);
    m_Bindings = BuildAnimationSetBindings(clips, layers, m_Controller->m_Values.Get(), m_BindingAllocator);
    AnimationSet& set = *m_Bindings->animationSet;
    for (int32_t l = 0; l < layers && set.layerMasks != nullptr; ++l)
    {
        const SkeletonMask* skeleton = m_Controller->m_LayerArray[uint32_t(l)]->m_SkeletonMask.Get();
        if (skeleton != nullptr && skeleton->m_Count > 0)
            set.layerMasks[l] = LayerMask(*skeleton, *set.valueArrayConstant, m_BindingAllocator);
    }
    return m_Bindings;
}

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    // The constant's records as one block of their stream form: every transfer kind (type trees,
    // reference rewriting, the byte-order swap) passes over it as bytes, and only the binary
    // stream reads and writes the records themselves.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        if constexpr (!TransferFunction::IsReading())
            if (m_Controller != nullptr)
            {
                MemoryCacheWriter sink(stored);
                BinaryWriteTransfer writer;
                writer.SetupWrite(sink, 0, kTargetPlatformInMemory);
                writer.Transfer(*m_Controller, "Base");
                writer.CompleteWriting();
            }
        transfer.Transfer(stored, "m_Controller");
        if constexpr (TransferFunction::IsReading())
        {
            m_Controller = nullptr; // a former constant's parts stay in the chain until the controller goes
            if (!stored.empty())
            {
                // In memory the parts take at most about four times their stored bytes.
                m_Allocator.Reserve(std::min<uint64_t>(m_ControllerSize, 4 * uint64_t(stored.size()) + 4096));
                MemoryCacheReader source(stored);
                BinaryReadTransfer<false> reader;
                reader.SetupRead(source, 0, stored.size(), 0, kMemAnimation);
                reader.SetAnimationAllocator(&m_Allocator);
                m_Controller = ReadNewRecord<ControllerConstant>(reader);
            }
        }
    }
    if constexpr (TransferFunction::IsReading())
        m_TOS.clear();
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Transfer(m_BehaviourIndexTable, "m_BehaviourIndexTable");
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsRemapPPtrTransfer())
    {
        FreeBindings();
        Validate();
    }
}
