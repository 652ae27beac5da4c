// Avatars in the content: Content/avatars over a rig prefab (path-hash skeleton, poses, path table,
// root-motion chain, the human skeleton with its axes, index arrays and body centre), the stored
// avatar driven end to end by the avatar steps of the animation core, the refusals, and the
// --dump listing.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/AvatarEvaluation.h"
#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/HumanRetarget.h"
#include "Runtime/Animation/Torvik/Names.h"
#include "Runtime/Animation/Torvik/Tests/Mannequin.h"
#include "Runtime/Animation/Torvik/Tests/TorvikTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Tools/ContentBuilder/AvatarSource.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Tools/ContentBuilder/SceneBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"

namespace
{
namespace fs = std::filesystem;
using namespace torvik;

std::string NodeName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The mannequin of the core's tests as game objects, and as a prefab source.
struct Rig
{
    GameObject* root = CreateGameObjectWithTransform("Mannequin");
    Rig()
    {
        const torvik_test::MannequinNode* nodes = torvik_test::MannequinNodes();
        std::vector<Transform*> made = {root->QueryComponent<Transform>()};
        for (int32_t i = 1; i < torvik_test::kMannequinNodeCount; ++i)
        {
            Transform* t = CreateGameObjectWithTransform(NodeName(nodes[i].path).c_str())->QueryComponent<Transform>();
            t->SetParent(made[size_t(nodes[i].parent)]);
            t->SetLocalPosition(Vector3f(nodes[i].x, nodes[i].y, nodes[i].z));
            made.push_back(t);
        }
    }
    ~Rig() { DestroyObjectChecked(root, true); }
    Transform& Root() { return *root->QueryComponent<Transform>(); }
};

std::string MannequinPrefab()
{
    // Children nest as the node table's parents say.
    const torvik_test::MannequinNode* nodes = torvik_test::MannequinNodes();
    std::function<std::string(int32_t)> object = [&](int32_t i) {
        std::ostringstream o;
        o << "{\"name\": \"" << (i == 0 ? std::string("Mannequin") : NodeName(nodes[i].path)) << "\", \"position\": ["
          << nodes[i].x << ", " << nodes[i].y << ", " << nodes[i].z << "], \"children\": [";
        bool first = true;
        for (int32_t c = i + 1; c < torvik_test::kMannequinNodeCount; ++c)
            if (nodes[c].parent == i)
            {
                o << (first ? "" : ", ") << object(c);
                first = false;
            }
        o << "]}";
        return o.str();
    };
    return "{\"objects\": [" + object(0) + "]}";
}

std::string MannequinSource(const std::string& extra = "")
{
    const torvik_test::MannequinNode* nodes = torvik_test::MannequinNodes();
    std::string bones;
    for (int32_t i = 1; i < torvik_test::kMannequinNodeCount; ++i)
        bones += std::string(bones.empty() ? "" : ", ") + "\"" + HumanBoneName(uint32_t(nodes[i].bone)) + "\": \"" +
                 nodes[i].path + "\"";
    return R"({"rig": "@prefab:characters/Mannequin", "rootMotionBone": "Hips", "human": {"bones": {)" + bones + "}" +
           extra + "}}";
}

struct AvatarHolder
{
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
    ~AvatarHolder() { DestroyObjectChecked(avatar, true); }
};

// The avatar as the player gets it: written, then read into a fresh one.
void StoreAndLoad(Avatar& source, Avatar& loaded)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(source, bytes, 0));
    ASSERT_TRUE(ReadObjectFromMemory(loaded, bytes, 0));
    loaded.CheckConsistency();
}

TEST(AvatarSource, RigBecomesThePathHashSkeletonWithItsHuman)
{
    Rig rig;
    AvatarHolder built;
    ASSERT_EQ(FillAvatarFromRig(*built.avatar, rig.Root(), MannequinSource(), "avatars/Mannequin.json"), "");
    AvatarHolder loaded;
    StoreAndLoad(*built.avatar, *loaded.avatar);
    const AvatarConstant* c = loaded.avatar->GetConstant();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(loaded.avatar->IsHuman());
    torvik_test::Mannequin expected;
    const Skeleton& s = *c->m_AvatarSkeleton;
    ASSERT_EQ(s.m_Count, uint32_t(torvik_test::kMannequinNodeCount));
    for (uint32_t i = 0; i < s.m_Count; ++i)
    {
        EXPECT_EQ(s.m_ID[i], expected.skeleton->m_ID[i]) << i;
        EXPECT_EQ(s.m_Node[i].m_ParentId, expected.skeleton->m_Node[i].m_ParentId) << i;
        EXPECT_EQ(c->m_SkeletonNameIDArray[i], s.m_ID[i]);
        EXPECT_NEAR(c->m_DefaultPose->m_X[i].t.x, expected.pose->m_X[i].t.x, 1e-6f);
    }
    EXPECT_STREQ(loaded.avatar->GetTOS().at(CRC32("Hips/Spine/Head", 15)).c_str(), "Hips/Spine/Head");
    EXPECT_STREQ(loaded.avatar->GetTOS().at(0).c_str(), "");

    // The root-motion chain: the root, then the hips.
    EXPECT_EQ(c->m_RootMotionBoneIndex, 1);
    ASSERT_EQ(c->m_RootMotionSkeleton->m_Count, 2u);
    EXPECT_EQ(c->m_RootMotionSkeletonIndexArray[1], 1);
    EXPECT_NEAR(c->m_RootMotionBoneX.t.y, 1.0f, 1e-6f);

    // The human skeleton: the hips' parent first, then the mapped bones, with the builder's axes.
    const Human& h = *c->m_Human;
    const Skeleton& hs = *h.m_Skeleton;
    ASSERT_EQ(hs.m_Count, uint32_t(torvik_test::kMannequinNodeCount));
    EXPECT_EQ(h.m_HumanBoneIndex[human::kHips], 1);
    EXPECT_EQ(h.m_HumanBoneIndex[human::kChest], -1);
    for (uint32_t i = 1; i < hs.m_Count; ++i)
    {
        SCOPED_TRACE(i);
        const Axes& got = hs.m_AxesArray[uint32_t(hs.m_Node[i].m_AxesId)];
        const Axes& want = expected.skeleton->m_AxesArray[uint32_t(expected.skeleton->m_Node[i].m_AxesId)];
        torvik_test::ExpectSameRotation(got.m_PostQ, want.m_PostQ, 1e-6f);
        torvik_test::ExpectSameRotation(got.m_PreQ, want.m_PreQ, 1e-6f);
        EXPECT_NEAR(got.m_Length, want.m_Length, 1e-6f);
        EXPECT_NEAR(got.m_Limit.m_Max.z, torvik_test::kMannequinLimit, 1e-6f);
        EXPECT_EQ(got.m_Type, 1u);
    }
    torvik_test::ExpectNear(h.m_RootX, expected.human->m_RootX, 1e-6f);
    for (uint32_t i = 0; i < c->m_HumanSkeletonIndexCount; ++i)
        EXPECT_EQ(c->m_HumanSkeletonIndexArray[i], int32_t(i));
}

TEST(AvatarSource, AxesAndSettingsFromTheSource)
{
    Rig rig;
    AvatarHolder built;
    ASSERT_EQ(
        FillAvatarFromRig(*built.avatar, rig.Root(),
                          MannequinSource(R"(, "axes": {"LeftUpperArm": {"min": [-10, -20, -90], "max": [10, 20, 60],
                                                  "sign": [1, -1, 1], "type": 2, "length": 0.5}},
                                                  "scale": 1.7, "armStretch": 0.1, "translationDoF": true,
                                                  "leftHand": {"Thumb": ["Hips/Spine/LeftUpperArm/LeftLowerArm/LeftHand"]})"),
                          "avatars/Mannequin.json"),
        "");
    const Human& h = *built.avatar->GetConstant()->m_Human;
    const Skeleton& hs = *h.m_Skeleton;
    const Axes& arm = hs.m_AxesArray[uint32_t(hs.m_Node[h.m_HumanBoneIndex[human::kLeftUpperArm]].m_AxesId)];
    EXPECT_NEAR(arm.m_Limit.m_Min.z, -90 * 0.0174532925f, 1e-6f);
    EXPECT_NEAR(arm.m_Limit.m_Max.y, 20 * 0.0174532925f, 1e-6f);
    EXPECT_EQ(arm.m_Sgn.y, -1.0f);
    EXPECT_EQ(arm.m_Type, 2u);
    EXPECT_EQ(arm.m_Length, 0.5f);
    EXPECT_EQ(h.m_Scale, 1.7f);
    EXPECT_EQ(h.m_ArmStretch, 0.1f);
    EXPECT_TRUE(h.m_HasTDoF);
    ASSERT_TRUE(h.m_HasLeftHand);
    EXPECT_EQ(h.m_LeftHand->m_HandBoneIndex[0], h.m_HumanBoneIndex[human::kLeftHand]);
    EXPECT_EQ(h.m_LeftHand->m_HandBoneIndex[1], -1);
    EXPECT_FALSE(h.m_HasRightHand);
}

TEST(AvatarSource, GenericRigHasNoHuman)
{
    Rig rig;
    AvatarHolder built;
    ASSERT_EQ(FillAvatarFromRig(*built.avatar, rig.Root(), R"({"rig": "@prefab:x"})", "avatars/Crate.json"), "");
    AvatarHolder loaded;
    StoreAndLoad(*built.avatar, *loaded.avatar);
    ASSERT_NE(loaded.avatar->GetConstant(), nullptr);
    EXPECT_FALSE(loaded.avatar->IsHuman());
    EXPECT_EQ(loaded.avatar->GetConstant()->m_RootMotionBoneIndex, -1);
    EXPECT_EQ(loaded.avatar->GetConstant()->m_AvatarSkeleton->m_Count, uint32_t(torvik_test::kMannequinNodeCount));
}

TEST(AvatarSource, RefusalsNameTheMember)
{
    const struct
    {
        const char* source;
        const char* error;
    } cases[] = {
        {R"({"speed": 1})", "avatars/M.json: speed: no such member of an avatar (rig, rootMotionBone, human)"},
        {R"({"rootMotionBone": "Hips/Tail"})",
         "avatars/M.json: rootMotionBone: expected the path of a node below the rig's root"},
        {R"({"human": {"bones": {"Spine": "Hips/Spine"}}})", "avatars/M.json: human.bones: the human needs its Hips"},
        {R"({"human": {"bones": {"Hips": "Hips", "Tail": "Hips/Spine"}}})",
         "avatars/M.json: human.bones: \"Tail\" is not a human bone"},
        {R"({"human": {"bones": {"Hips": "Hips", "Head": "Hips/Neck/Head"}}})",
         "avatars/M.json: human.bones.Head: the rig has no node \"Hips/Neck/Head\""},
        {R"({"human": {"bones": {"Hips": "Hips/Spine", "LeftFoot": "Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot"}}})",
         "avatars/M.json: human: \"Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot\" is not below the hips"},
        {R"({"human": {"bones": {"Hips": "Hips"}, "axes": {"Head": {"type": 1}}}})",
         "avatars/M.json: human.axes.Head: not a mapped human bone"},
        {R"({"human": {"bones": {"Hips": "Hips"}, "axes": {"Hips": {"type": 7}}}})",
         "avatars/M.json: human.axes.Hips.type: expected 0, 1, 2 or 3"},
        {R"({"human": {"bones": {"Hips": "Hips"}, "scale": 0}})",
         "avatars/M.json: human.scale: expected a number above 0"},
        {R"({"human": {"bones": {"Hips": "Hips"}, "leftHand": {"Toe": []}}})",
         "avatars/M.json: human.leftHand: \"Toe\" is not a finger (Thumb, Index, Middle, Ring, Little)"},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        AvatarHolder avatar;
        EXPECT_EQ(FillAvatarFromRig(*avatar.avatar, rig.Root(), c.source, "avatars/M.json"), c.error);
    }
}

// The stored mannequin, hand-computed: with "Left Arm Down-Up" at 1 the hand sits where the upper
// arm turned by its 40 degree limit puts it; with a left-hand goal inside reach it sits on the goal.
TEST(AvatarSource, StoredMannequinPlacesTheHandAsComputedByHand)
{
    Rig rig;
    AvatarHolder built;
    ASSERT_EQ(FillAvatarFromRig(*built.avatar, rig.Root(), MannequinSource(), "avatars/Mannequin.json"), "");
    AvatarHolder loaded;
    StoreAndLoad(*built.avatar, *loaded.avatar);
    const AvatarConstant* constant = loaded.avatar->GetConstant();
    ASSERT_NE(constant, nullptr);
    const Human& h = *constant->m_Human;
    const int32_t arm = h.m_HumanBoneIndex[human::kLeftUpperArm], forearm = h.m_HumanBoneIndex[human::kLeftLowerArm],
                  hand = h.m_HumanBoneIndex[human::kLeftHand], hips = h.m_HumanBoneIndex[human::kHips];
    const int32_t avatarHand = constant->m_HumanSkeletonIndexArray[hand];
    const SkeletonPose& reference = *constant->m_AvatarSkeletonPose;

    for (bool withGoal : {false, true})
    {
        memory::ChainedAllocator alloc(8192);
        AvatarInput* input = CreateAvatarInput(alloc);
        AvatarMemory* memory = CreateAvatarMemory(alloc);
        AvatarWorkspace* workspace = CreateAvatarWorkspace(constant, alloc);
        AvatarOutput* output = CreateAvatarOutput(constant, false, alloc);
        output->m_HumanPoseB->m_DoFArray[36] = withGoal ? 0.0f : 1.0f;
        RetargetAvatarHumanPose(constant, input, output, memory, workspace, true);
        float3 goal;
        if (withGoal)
        {
            SkeletonPoseComputeGlobal(h.m_Skeleton.Get(), workspace->m_BodySkeletonPoseLocal,
                                      workspace->m_BodySkeletonPoseGlobal);
            goal = workspace->m_BodySkeletonPoseGlobal->m_X[arm].t + float3(-0.3f, -0.35f, 0.15f);
            output->m_HumanPoseB->m_GoalArray[2].m_X.t = goal;
            output->m_HumanPoseB->m_GoalArray[2].m_WeightT = 1;
        }
        EvaluateAvatarIK(constant, input, output, memory, workspace, false);
        WriteAvatarSkeletonPose(constant, input, output, memory, workspace);

        xform world = output->m_SkeletonPose->m_X[avatarHand];
        for (int32_t p = constant->m_AvatarSkeleton->m_Node[avatarHand].m_ParentId; p != -1;
             p = constant->m_AvatarSkeleton->m_Node[p].m_ParentId)
            world = mul(output->m_SkeletonPose->m_X[p], world);
        if (withGoal)
        {
            torvik_test::ExpectNear(world.t, goal, 1e-4f);
            continue;
        }
        xform hipsWorld = output->m_SkeletonPose->m_X[constant->m_HumanSkeletonIndexArray[hips]];
        hipsWorld = mul(output->m_SkeletonPose->m_X[0], hipsWorld);
        const float a = torvik_test::kMannequinLimit;
        const float3 reach = reference.m_X[constant->m_HumanSkeletonIndexArray[forearm]].t +
                             reference.m_X[constant->m_HumanSkeletonIndexArray[hand]].t;
        const float3 turned(reach.x * std::cos(a) - reach.y * std::sin(a),
                            reach.x * std::sin(a) + reach.y * std::cos(a), reach.z);
        const float3 shoulder =
            reference.m_X[constant->m_HumanSkeletonIndexArray[h.m_HumanBoneIndex[human::kSpine]]].t +
            reference.m_X[constant->m_HumanSkeletonIndexArray[arm]].t;
        torvik_test::ExpectNear(world.t, hipsWorld.t + quatMulVec(hipsWorld.q, shoulder + turned), 1e-4f);
    }
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class AvatarSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-avatars-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteMinimalContent(folder / "Content");
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(AvatarSources, TheBuildStoresTheAvatarAndTheDumpListsIt)
{
    WriteText(folder / "Content" / "prefabs" / "characters" / "Mannequin.json", MannequinPrefab());
    WriteText(folder / "Content" / "avatars" / "Mannequin.json", MannequinSource());
    // A humanoid clip over it: the left arm rises to its limit in one second.
    WriteText(folder / "Content" / "clips" / "humanoid" / "Raise.json",
              R"({"legacy": false, "avatar": "@asset:avatars/Mannequin", "sampleRate": 10,
                  "curves": [{"path": "", "class": "Animator", "attribute": "Left Arm Down-Up",
                              "keys": [[0, 0], [1, 1]]}]})");
    // The same with its body root moved and turned a quarter about y: the goals are the body's.
    WriteText(folder / "Content" / "clips" / "humanoid" / "RaiseTurned.json",
              R"({"legacy": false, "avatar": "@asset:avatars/Mannequin", "sampleRate": 10,
                  "curves": [{"path": "", "class": "Animator", "attribute": "Left Arm Down-Up",
                              "keys": [[0, 0], [1, 1]]},
                             {"path": "", "class": "Animator", "attribute": "RootT.x", "keys": [[0, 0.1], [1, 0.1]]},
                             {"path": "", "class": "Animator", "attribute": "RootT.y", "keys": [[0, 1], [1, 1]]},
                             {"path": "", "class": "Animator", "attribute": "RootQ.y",
                              "keys": [[0, 0.7071068], [1, 0.7071068]]},
                             {"path": "", "class": "Animator", "attribute": "RootQ.w",
                              "keys": [[0, 0.7071068], [1, 0.7071068]]}]})");
    ASSERT_EQ(BuildContentFolder((folder / "Content").string(), (folder / "Data").string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder((folder / "Data").string(), listing), "");
    const size_t at = listing.find("    avatar Mannequin:");
    ASSERT_NE(at, std::string::npos);
    size_t end = listing.find("\n  object ", at);
    end = end == std::string::npos ? listing.size() : end + 1;
    const std::string block = listing.substr(at, end - at);
    const std::string golden = ReadAll(fs::path(QUELLIN_CONTENT_FIXTURES) / "mannequin-avatar.listing");
    EXPECT_EQ(block, golden);
    if (block != golden)
        WriteText(folder.parent_path() / "mannequin-avatar.listing.actual", block);

    // The player reads it back from the shared file as any asset: humanoid, with its rig.
    std::vector<std::string> mapped;
    ASSERT_EQ(LoadBuiltData(folder / "Data", mapped), "");
    const int32_t id = GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(
        "sharedassets0.assets", LocalIdentifierOfPath("avatars/Mannequin"));
    Avatar* avatar = PPtr<Avatar>(id);
    ASSERT_NE(avatar, nullptr);
    EXPECT_STREQ(avatar->GetName(), "Mannequin");
    EXPECT_TRUE(avatar->IsHuman());
    ASSERT_NE(avatar->GetConstant(), nullptr);
    EXPECT_EQ(avatar->GetConstant()->m_AvatarSkeleton->m_Count, uint32_t(torvik_test::kMannequinNodeCount));

    // The clips' goal curves: at each time the goal bones where the retargeted pose puts them,
    // relative to the body root of the root curves.
    struct Case
    {
        const char* name;
        float3 rootT;
        float4 rootQ;
    };
    const Case cases[] = {{"clips/humanoid/Raise", float3(0, 0, 0), quatIdentity()},
                          {"clips/humanoid/RaiseTurned", float3(0.1f, 1, 0), float4(0, 0.7071068f, 0, 0.7071068f)}};
    memory::TorvikAllocator alloc(kMemAnimation);
    const Human& h = *avatar->GetConstant()->m_Human;
    memory::ChainedAllocator poses(4096);
    SkeletonPose* local = CreateSkeletonPose(h.m_Skeleton.Get(), poses);
    SkeletonPose* global = CreateSkeletonPose(h.m_Skeleton.Get(), poses);
    for (const Case& c : cases)
    {
        const int32_t clipID = GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(
            "sharedassets0.assets", LocalIdentifierOfPath(c.name));
        AnimationClip* clip = PPtr<AnimationClip>(clipID);
        ASSERT_NE(clip, nullptr) << c.name;
        const ClipMuscleConstant* constant = clip->GetMuscleClip();
        ASSERT_NE(constant, nullptr) << c.name;
        for (int32_t slot = 14; slot < 42; ++slot)
            ASSERT_NE(constant->m_IndexArray[slot], -1) << c.name << " slot " << slot;
        const int32_t muscleSlot = 42 + 36;
        ASSERT_NE(constant->m_IndexArray[muscleSlot], -1) << c.name;
        const Clip* parts = constant->m_Clip.Get();
        ClipMemory* clipMemory = CreateClipMemory(parts, GetClipCurveCount(*parts), alloc);
        ClipOutput* output = CreateClipOutput(parts, alloc);
        for (float t : {0.0f, 0.35f, 1.0f})
        {
            EvaluateClip(parts, t, clipMemory, output);
            const float* v = output->m_Values;
            EXPECT_NEAR(v[constant->m_IndexArray[muscleSlot]], t, 1e-5f) << c.name;
            HumanPose pose, working;
            HumanPoseInit(pose);
            HumanPoseInit(working);
            pose.m_DoFArray[36] = t;
            pose.m_RootX.t = c.rootT;
            pose.m_RootX.q = c.rootQ;
            RetargetToSkeleton(h, pose, nullptr, xform(), working, *local, *global);
            SkeletonPoseComputeGlobal(h.m_Skeleton.Get(), local, global);
            const float3 hand =
                quatMulVec(quatConj(c.rootQ), global->m_X[h.m_HumanBoneIndex[human::kLeftHand]].t - c.rootT);
            const float3 goal(v[constant->m_IndexArray[14 + 14]], v[constant->m_IndexArray[14 + 15]],
                              v[constant->m_IndexArray[14 + 16]]);
            // Between samples the curves are straight: the arm's arc is a little off their chord.
            SCOPED_TRACE(c.name);
            torvik_test::ExpectNear(goal, hand, t == 0.35f ? 2e-3f : 1e-5f);
            if (t == 0.0f)
                torvik_test::ExpectNear(
                    constant->m_LeftFootStartX.t,
                    float3(v[constant->m_IndexArray[14]], v[constant->m_IndexArray[15]], v[constant->m_IndexArray[16]]),
                    1e-6f);
        }
        DestroyClipOutput(output, alloc);
        DestroyClipMemory(clipMemory, alloc);
    }
    EXPECT_NE(listing.find("      human slots: 0 root, 28 goal, 1 muscle, 0 finger, 0 offset curves\n"),
              std::string::npos);
    UnloadBuiltData(mapped);

    WriteText(folder / "Content" / "avatars" / "Mannequin.json", R"({"rig": "@prefab:characters/Nobody"})");
    EXPECT_NE(BuildContentFolder((folder / "Content").string(), (folder / "Data2").string())
                  .find("avatars/Mannequin.json: rig: no prefab \"characters/Nobody\""),
              std::string::npos);
}
} // namespace
