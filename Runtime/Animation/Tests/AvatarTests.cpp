#include "Runtime/Animation/Avatar.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/AvatarConstant.h"
#include "Runtime/Animation/Torvik/Tests/Mannequin.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
using namespace torvik;

struct AvatarHolder
{
    Avatar* avatar = NewObject<Avatar>();
    ~AvatarHolder() { DestroyObjectChecked(avatar, true); }
    Avatar* operator->() { return avatar; }
};

// An avatar over the mannequin rig (whose records stay the mannequin's).
struct MannequinAvatar
{
    torvik_test::Mannequin rig;
    AvatarHolder holder;
    MannequinAvatar()
    {
        holder->SetName("Mannequin");
        holder->SetConstant(rig.constant, 4096);
        holder->GetTOS()[rig.skeleton->m_ID[1]] = "Hips";
        holder->GetTOS()[0] = "";
    }
    Avatar& operator*() { return *holder.avatar; }
};

// The bytes of the default (empty) skeleton, pose and human records.
void EmptySkeleton(StoredBytes& g)
{
    g.U32(0).U32(0).U32(0);
}

void IdentityX(StoredBytes& g)
{
    g.F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(1).F32(1).F32(1).F32(1);
}

void DefaultHuman(StoredBytes& g)
{
    IdentityX(g);
    EmptySkeleton(g);
    g.U32(0); // reference pose
    for (int hand = 0; hand < 2; ++hand)
    {
        g.U32(15);
        for (int i = 0; i < 15; ++i)
            g.I32(-1);
    }
    g.U32(0).U32(0); // handles, colliders
    g.U32(24);
    for (int i = 0; i < 24; ++i)
        g.I32(-1);
    const float masses[24] = {12,   10, 10, 4,    4,    0.8f, 0.8f, 2.5f, 24,   1, 4, 0.5f,
                              0.5f, 2,  2,  1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};
    g.U32(24);
    for (float mass : masses)
        g.F32(mass / 82.5f);
    g.U32(24);
    for (int i = 0; i < 24; ++i)
        g.I32(-1);
    g.F32(1).F32(0.5f).F32(0.5f).F32(0.5f).F32(0.5f).F32(0.05f).F32(0.05f).F32(0);
    g.Bool(false).Bool(false).Bool(false).Align();
}

std::vector<uint8_t> DefaultAvatarBytes(const char* name, const std::vector<std::pair<uint32_t, std::string>>& tos)
{
    StoredBytes g(false);
    g.Str(name).U32(0);
    EmptySkeleton(g);
    g.U32(0).U32(0).U32(0); // pose, default pose, name ids
    DefaultHuman(g);
    g.U32(0).U32(0).I32(-1);
    IdentityX(g);
    EmptySkeleton(g);
    g.U32(0).U32(0);
    g.U32(uint32_t(tos.size()));
    for (const auto& entry : tos)
        g.U32(entry.first).Str(entry.second).Align();
    return g.bytes;
}

// Offset of the first stored fixed array of 24 entries (the human bone indices).
size_t FindBoneIndexArray(const std::vector<uint8_t>& bytes, int32_t firstEntry)
{
    for (size_t i = 0; i + 8 <= bytes.size(); i += 4)
    {
        int32_t count, first;
        std::memcpy(&count, &bytes[i], 4);
        std::memcpy(&first, &bytes[i + 4], 4);
        if (count == 24 && first == firstEntry)
            return i;
    }
    return bytes.size();
}

TEST(Avatar, NullHumanIsWrittenAsTheDefaultHuman)
{
    AvatarHolder avatar;
    avatar->SetName("Empty");
    const std::vector<uint8_t> bytes = WriteBytes(*avatar.avatar);
    const std::vector<uint8_t> expected = DefaultAvatarBytes("Empty", {});
    EXPECT_EQ(FirstDifference(bytes, expected), -1);
    ASSERT_NE(avatar->GetConstant(), nullptr);
    ASSERT_FALSE(avatar->GetConstant()->m_Human.IsNull());
    float sum = 0;
    for (float mass : avatar->GetConstant()->m_Human->m_HumanBoneMass)
        sum += mass;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_FALSE(avatar->IsHuman()); // a human without a skeleton is not humanoid
}

TEST(Avatar, RoundTripKeepsTheRigAndThePathTable)
{
    MannequinAvatar source;
    const std::vector<uint8_t> bytes = WriteBytes(*source);
    AvatarHolder back;
    ASSERT_TRUE(ReadBytes(*back.avatar, bytes, false));
    const AvatarConstant* c = back->GetConstant();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(back->IsHuman());
    const Skeleton* s = c->m_AvatarSkeleton.Get();
    ASSERT_EQ(s->m_Count, uint32_t(torvik_test::kMannequinNodeCount));
    ASSERT_EQ(s->m_AxesCount, uint32_t(torvik_test::kMannequinNodeCount - 1));
    for (uint32_t i = 0; i < s->m_Count; ++i)
    {
        EXPECT_EQ(s->m_Node[i].m_ParentId, source.rig.skeleton->m_Node[i].m_ParentId);
        EXPECT_EQ(s->m_ID[i], source.rig.skeleton->m_ID[i]);
        EXPECT_EQ(c->m_AvatarSkeletonPose->m_X[i].t.y, source.rig.pose->m_X[i].t.y);
    }
    EXPECT_EQ(s->m_AxesArray[9].m_PostQ.z, source.rig.skeleton->m_AxesArray[9].m_PostQ.z);
    EXPECT_EQ(s->m_AxesArray[9].m_Limit.m_Max.y, torvik_test::kMannequinLimit);
    const Human& h = *c->m_Human;
    EXPECT_EQ(h.m_HumanBoneIndex[human::kLeftHand], 12);
    EXPECT_EQ(h.m_HumanBoneIndex[human::kChest], -1);
    EXPECT_EQ(h.m_Skeleton->m_Count, uint32_t(torvik_test::kMannequinNodeCount));
    EXPECT_EQ(c->m_HumanSkeletonReverseIndexArray[7], 7);
    EXPECT_EQ(back->GetTOS().size(), 2u);
    EXPECT_STREQ(back->GetTOS().at(source.rig.skeleton->m_ID[1]).c_str(), "Hips");
    EXPECT_EQ(FirstDifference(WriteBytes(*back.avatar), bytes), -1);
}

TEST(Avatar, RepeatedPathHashKeepsTheFirstPath)
{
    AvatarHolder avatar;
    ASSERT_TRUE(
        ReadBytes(*avatar.avatar, DefaultAvatarBytes("Twice", {{7, "First"}, {7, "Second"}, {8, "Other"}}), false));
    ASSERT_EQ(avatar->GetTOS().size(), 2u);
    EXPECT_STREQ(avatar->GetTOS().at(7).c_str(), "First");
}

TEST(Avatar, PathHashOfAChildContinuesItsParent)
{
    EXPECT_EQ(CRC32Append(CRC32("Hips", 4), "/Spine", 6), CRC32("Hips/Spine", 10));
    torvik_test::Mannequin rig;
    EXPECT_EQ(rig.skeleton->m_ID[0], 0u); // the root's empty path
    EXPECT_EQ(rig.skeleton->m_ID[8], CRC32("Hips/Spine", 10));
}

TEST(Avatar, OldFieldNamesReadThroughTheRenames)
{
    MannequinAvatar source;
    const std::vector<uint8_t> bytes = WriteBytes(*source);
    TypeTree tree = TreeOf(*source);
    TypeTreeIterator skeleton = tree.Root().FindByPath("m_Avatar.m_AvatarSkeleton");
    TypeTreeIterator pose = tree.Root().FindByPath("m_Avatar.m_AvatarSkeletonPose");
    ASSERT_FALSE(skeleton.IsNull());
    ASSERT_FALSE(pose.IsNull());
    tree.SetName(skeleton, "m_Skeleton");
    tree.SetName(pose, "m_SkeletonPose");
    AvatarHolder back;
    ASSERT_TRUE(ReadThroughTree(*back.avatar, tree, bytes));
    ASSERT_NE(back->GetConstant(), nullptr);
    EXPECT_EQ(back->GetConstant()->m_AvatarSkeleton->m_Count, uint32_t(torvik_test::kMannequinNodeCount));
    EXPECT_EQ(back->GetConstant()->m_AvatarSkeletonPose->m_X[1].t.y, 1.0f);
}

TEST(Avatar, VersionOneGainsTheRootMotionChain)
{
    for (int32_t bone : {3, -1})
    {
        MannequinAvatar source;
        source.rig.constant->m_RootMotionBoneIndex = bone;
        const std::vector<uint8_t> bytes = WriteBytes(*source);
        TypeTree tree = TreeOf(*source);
        TypeTreeIterator node = tree.Root().FindByPath("m_Avatar");
        ASSERT_EQ(node.GetNode().m_Version, 3);
        tree.GetNode(node).m_Version = 1;
        AvatarHolder back;
        ASSERT_TRUE(ReadThroughTree(*back.avatar, tree, bytes));
        const AvatarConstant* c = back->GetConstant();
        ASSERT_NE(c, nullptr) << bone;
        if (bone == -1)
        {
            EXPECT_EQ(c->m_RootMotionSkeleton->m_Count, 0u);
            EXPECT_EQ(c->m_RootMotionSkeletonIndexCount, 0u);
            continue;
        }
        ASSERT_EQ(c->m_RootMotionSkeleton->m_Count, uint32_t(torvik_test::kMannequinNodeCount));
        EXPECT_EQ(c->m_RootMotionSkeleton->m_ID[5], c->m_AvatarSkeleton->m_ID[5]);
        EXPECT_EQ(c->m_RootMotionSkeletonPose->m_X[2].t.x, -0.1f);
        ASSERT_EQ(c->m_RootMotionSkeletonIndexCount, uint32_t(torvik_test::kMannequinNodeCount));
        for (uint32_t i = 0; i < c->m_RootMotionSkeletonIndexCount; ++i)
            EXPECT_EQ(c->m_RootMotionSkeletonIndexArray[i], int32_t(i));
    }
}

TEST(Avatar, VersionTwoGainsTheReverseIndexOfAHumanoid)
{
    for (bool humanoid : {true, false})
    {
        MannequinAvatar source;
        source.rig.constant->m_HumanSkeletonReverseIndexCount = 0;
        if (!humanoid)
        {
            source.rig.human->m_Skeleton = nullptr; // written as an empty skeleton
            source.rig.human->m_SkeletonPose = nullptr;
            source.rig.constant->m_HumanSkeletonIndexCount = 0;
            for (int32_t& index : source.rig.human->m_HumanBoneIndex)
                index = -1;
        }
        const std::vector<uint8_t> bytes = WriteBytes(*source);
        TypeTree tree = TreeOf(*source);
        tree.GetNode(tree.Root().FindByPath("m_Avatar")).m_Version = 2;
        AvatarHolder back;
        ASSERT_TRUE(ReadThroughTree(*back.avatar, tree, bytes));
        const AvatarConstant* c = back->GetConstant();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->m_HumanSkeletonReverseIndexCount, humanoid ? uint32_t(torvik_test::kMannequinNodeCount) : 0u);
        if (humanoid)
        {
            EXPECT_EQ(c->m_HumanSkeletonReverseIndexArray[11], 11);
        }

        // Current data read through the same tree at version 3 keeps what it stored.
        tree.GetNode(tree.Root().FindByPath("m_Avatar")).m_Version = 3;
        AvatarHolder current;
        ASSERT_TRUE(ReadThroughTree(*current.avatar, tree, bytes));
        EXPECT_EQ(current->GetConstant()->m_HumanSkeletonReverseIndexCount, 0u);
    }
}

TEST(Avatar, FixedArraysKeepTheirFirstEntries)
{
    MannequinAvatar source;
    const std::vector<uint8_t> bytes = WriteBytes(*source);
    const size_t at = FindBoneIndexArray(bytes, 1); // hips on node 1
    ASSERT_LT(at, bytes.size());
    const struct
    {
        int32_t storedCount;
    } cases[] = {{26}, {20}};
    for (const auto& c : cases)
    {
        std::vector<uint8_t> changed(bytes.begin(), bytes.begin() + long(at));
        StoredBytes g(false);
        g.I32(c.storedCount);
        for (int32_t i = 0; i < c.storedCount; ++i)
            g.I32(i < 24 ? source.rig.human->m_HumanBoneIndex[i] : 3);
        changed.insert(changed.end(), g.bytes.begin(), g.bytes.end());
        changed.insert(changed.end(), bytes.begin() + long(at) + 4 + 24 * 4, bytes.end());
        AvatarHolder back;
        ASSERT_TRUE(ReadBytes(*back.avatar, changed, false)) << c.storedCount;
        const AvatarConstant* constant = back->GetConstant();
        ASSERT_NE(constant, nullptr);
        const Human& h = *constant->m_Human;
        for (int32_t i = 0; i < 24; ++i)
            EXPECT_EQ(h.m_HumanBoneIndex[i], i < c.storedCount ? source.rig.human->m_HumanBoneIndex[i] : -1) << i;
        EXPECT_FLOAT_EQ(h.m_HumanBoneMass[8], 24.0f / 82.5f); // the next field read in place
    }
}

TEST(Avatar, ConsistencyCheckRebuildsAShortHumanIndexArray)
{
    MannequinAvatar source;
    source.rig.constant->m_HumanSkeletonIndexCount = 10;
    const std::vector<uint8_t> bytes = WriteBytes(*source);
    AvatarHolder back;
    ASSERT_TRUE(ReadBytes(*back.avatar, bytes, false));
    ASSERT_EQ(back->GetConstant()->m_HumanSkeletonIndexCount, 10u);
    back->CheckConsistency();
    const AvatarConstant* c = back->GetConstant();
    ASSERT_EQ(c->m_HumanSkeletonIndexCount, uint32_t(torvik_test::kMannequinNodeCount));
    for (uint32_t i = 0; i < c->m_HumanSkeletonIndexCount; ++i)
        EXPECT_EQ(c->m_HumanSkeletonIndexArray[i], int32_t(i));
}

TEST(Avatar, DamagedConstantIsLoggedOnceAndNotKept)
{
    const struct
    {
        const char* what;
        void (*damage)(torvik_test::Mannequin&);
    } cases[] = {
        {"parent after its child", [](torvik_test::Mannequin& r) { r.skeleton->m_Node[2].m_ParentId = 9; }},
        {"bone outside the human skeleton", [](torvik_test::Mannequin& r) { r.human->m_HumanBoneIndex[5] = 40; }},
        {"root-motion bone", [](torvik_test::Mannequin& r) { r.constant->m_RootMotionBoneIndex = 99; }},
        {"short default pose", [](torvik_test::Mannequin& r) { r.defaultPose->m_Count = 4; }},
    };
    for (const auto& c : cases)
    {
        MannequinAvatar source;
        c.damage(source.rig);
        const std::vector<uint8_t> bytes = WriteBytes(*source);
        LogRecorder log;
        AvatarHolder back;
        back->SetName("Broken");
        ASSERT_TRUE(ReadBytes(*back.avatar, bytes, false)) << c.what;
        EXPECT_EQ(back->GetConstant(), nullptr) << c.what;
        EXPECT_FALSE(back->IsHuman());
        EXPECT_EQ(log.Count(kLogTypeError, "The avatar 'Mannequin' is damaged"), 1u) << c.what;
    }
}

TEST(Avatar, DamagedRecordsReadWithoutHarm)
{
    MannequinAvatar source;
    source.rig.constant->m_RootMotionBoneIndex = 2;
    const std::vector<uint8_t> bytes = WriteBytes(*source);
    const DamagedReads reads = ReadDamagedRecords(TypeOf<Avatar>(), bytes, TreeOf(*source));
    EXPECT_EQ(reads.binaryRefused, reads.binaryReads);
    EXPECT_GT(reads.treeReads, 0u);
}

TEST(Avatar, NameListsSpellFingersAndPhalanges)
{
    const struct
    {
        bool muscle;
        int32_t index;
        const char* name;
    } cases[] = {
        {true, 0, "Spine Front-Back"},
        {true, 51, "Right Hand In-Out"},
        {true, 52, "Left Thumb 1 Stretched"},
        {true, 57, "Left Index Spread"},
        {true, 91, "Right Little 3 Stretched"},
        {false, 0, "Hips"},
        {false, 23, "Jaw"},
        {false, 24, "Left Thumb Proximal"},
        {false, 53, "Right Little Distal"},
    };
    for (const auto& c : cases)
    {
        const char* name = c.muscle ? GetAvatarMuscleName(c.index) : GetAvatarBoneName(c.index);
        ASSERT_NE(name, nullptr) << c.index;
        EXPECT_STREQ(name, c.name);
    }
    EXPECT_EQ(GetAvatarMuscleName(kAvatarMuscleNameCount), nullptr);
    EXPECT_EQ(GetAvatarBoneName(-1), nullptr);
}
} // namespace

namespace
{
std::vector<int32_t> s_Told;

void RecordAvatarMessage(Component* receiver, int32_t, MessageData&)
{
    s_Told.push_back(receiver->GetInstanceID());
}

TEST(Avatar, OwnersHearOfLoadsAndDestructionLastOwnerFirst)
{
    // Transforms stand in for the Animators that own avatars.
    GetMessageHandler().RegisterMessageCallback(TypeOf<Transform>(), kOnDidModifyAvatar, &RecordAvatarMessage, nullptr);
    GetMessageHandler().ResolveCallbacks();
    std::vector<GameObject*> owners;
    for (const char* name : {"A", "B", "C"})
        owners.push_back(CreateGameObjectWithTransform(name));
    Avatar* avatar = NewObject<Avatar>();
    for (GameObject* owner : owners)
        avatar->AddOwner(*owner->QueryComponent<Transform>());
    avatar->AddOwner(*owners[0]->QueryComponent<Transform>()); // listed once
    EXPECT_EQ(avatar->GetOwnerCount(), 3u);
    avatar->RemoveOwner(*owners[1]->QueryComponent<Transform>());
    s_Told.clear();
    avatar->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    const std::vector<int32_t> expected = {owners[2]->QueryComponent<Transform>()->GetInstanceID(),
                                           owners[0]->QueryComponent<Transform>()->GetInstanceID()};
    EXPECT_EQ(s_Told, expected);
    s_Told.clear();
    DestroyObjectChecked(avatar, true);
    EXPECT_EQ(s_Told, expected);
    for (GameObject* owner : owners)
        DestroyObjectChecked(owner, true);
}
} // namespace
