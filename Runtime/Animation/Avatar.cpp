#include "Runtime/Animation/Avatar.h"

#include <new>
#include <vector>

#include "Runtime/Animation/AvatarConstantTransfer.h"
#include "Runtime/Animation/Torvik/AvatarConstant.h"
#include "Runtime/Animation/Torvik/Names.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS_FULL(Avatar, 90, "", false, &Avatar::InitializeClass, nullptr, &Avatar::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(Avatar)

namespace
{
std::vector<EngineString>* s_MuscleNames = nullptr;
std::vector<EngineString>* s_BoneNames = nullptr;

void BuildNameLists()
{
    if (s_MuscleNames != nullptr)
        return;
    s_MuscleNames = new std::vector<EngineString>();
    s_BoneNames = new std::vector<EngineString>();
    s_MuscleNames->reserve(kAvatarMuscleNameCount);
    s_BoneNames->reserve(kAvatarBoneNameCount);
    for (uint32_t i = 0; i < torvik::kMuscleNameCount; ++i)
        s_MuscleNames->push_back(torvik::MuscleName(i));
    for (const char* side : {"Left ", "Right "})
        for (uint32_t f = 0; f < torvik::kFingerCount; ++f)
            for (uint32_t d = 0; d < torvik::kFingerDoFCount; ++d)
                s_MuscleNames->push_back(
                    FormatString("%s%s %s", side, torvik::FingerName(f), torvik::FingerDoFName(d)));
    for (uint32_t i = 0; i < torvik::kHumanBoneCount; ++i)
        s_BoneNames->push_back(torvik::HumanBoneName(i));
    for (const char* side : {"Left ", "Right "})
        for (uint32_t f = 0; f < torvik::kFingerCount; ++f)
            for (uint32_t p = 0; p < torvik::kPhalangeCount; ++p)
                s_BoneNames->push_back(FormatString("%s%s %s", side, torvik::FingerName(f), torvik::PhalangeName(p)));
}
} // namespace

const char* GetAvatarMuscleName(int32_t index)
{
    if (s_MuscleNames == nullptr || index < 0 || size_t(index) >= s_MuscleNames->size())
        return nullptr;
    return (*s_MuscleNames)[size_t(index)].c_str();
}

const char* GetAvatarBoneName(int32_t index)
{
    if (s_BoneNames == nullptr || index < 0 || size_t(index) >= s_BoneNames->size())
        return nullptr;
    return (*s_BoneNames)[size_t(index)].c_str();
}

void RegisterAvatarConstantRenames()
{
    RegisterAllowNameConversion("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterAllowNameConversion("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

void Avatar::InitializeClass()
{
    RegisterAvatarConstantRenames();
    BuildNameLists();
}

void Avatar::CleanupClass()
{
    delete s_MuscleNames;
    delete s_BoneNames;
    s_MuscleNames = nullptr;
    s_BoneNames = nullptr;
}

Avatar::Avatar(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Allocator(4096), m_Owners(kMemAnimation)
{
}

Avatar::~Avatar() = default;

void Avatar::NotifyOwners()
{
    // An owner may leave the list while told: walk a copy, last owner first.
    dynamic_array<int32_t> owners(m_Owners);
    for (size_t i = owners.size(); i-- > 0;)
        if (Component* owner = PPtr<Component>(owners[i]))
        {
            MessageData data;
            GetMessageHandler().SendMessageToComponent(owner, kOnDidModifyAvatar, data);
        }
}

void Avatar::CleanupBeforeDestroy()
{
    NotifyOwners();
    Super::CleanupBeforeDestroy();
}

void Avatar::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    NotifyOwners();
}

void Avatar::AddOwner(Component& owner)
{
    const int32_t id = owner.GetInstanceID();
    for (int32_t listed : m_Owners)
        if (listed == id)
            return;
    m_Owners.push_back(id);
}

void Avatar::RemoveOwner(Component& owner)
{
    const int32_t id = owner.GetInstanceID();
    for (size_t i = 0; i < m_Owners.size(); ++i)
        if (m_Owners[i] == id)
        {
            m_Owners.erase(m_Owners.begin() + i);
            return;
        }
}

bool Avatar::IsHuman() const
{
    return m_Avatar != nullptr && m_Avatar->isHuman();
}

void Avatar::SetConstant(torvik::AvatarConstant* constant, uint32_t size)
{
    m_Avatar = constant;
    m_AvatarSize = constant != nullptr ? size : 0;
}

void Avatar::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Avatar == nullptr || m_Avatar->m_Human.IsNull() || m_Avatar->m_AvatarSkeleton.IsNull())
        return;
    const torvik::Skeleton* human = m_Avatar->m_Human->m_Skeleton.Get();
    const uint32_t n = human != nullptr ? human->m_Count : 0;
    if (n == 0 || n == m_Avatar->m_HumanSkeletonIndexCount)
        return;
    int32_t* index = static_cast<int32_t*>(m_Allocator.Allocate(sizeof(int32_t) * uint64_t(n), 4));
    if (index == nullptr)
        return;
    torvik::SkeletonBuildIndexArray(index, human, m_Avatar->m_AvatarSkeleton.Get());
    m_Avatar->m_HumanSkeletonIndexArray = index;
    m_Avatar->m_HumanSkeletonIndexCount = n;
}

void Avatar::Validate()
{
    if (m_Avatar == nullptr)
        return;
    const char* problem = torvik::CheckAvatarConstant(*m_Avatar);
    if (problem == nullptr)
        return;
    LogErrorMessage(FormatString("The avatar '%s' is damaged (%s) and is not used.", GetName(), problem).c_str());
    m_Avatar = nullptr; // its parts stay in the chain until the avatar goes
}

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    torvik::memory::Allocator* allocator = transfer.GetAnimationAllocator();
    transfer.SetAnimationAllocator(&m_Allocator);
    muscleclip::TransferAvatarConstant(transfer, m_Avatar, m_AvatarSize, m_Allocator);
    transfer.SetAnimationAllocator(allocator);
    if constexpr (TransferFunction::IsReading())
    {
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
            Validate();
        m_TOS.clear();
    }
    transfer.Transfer(m_TOS, "m_TOS");
}
