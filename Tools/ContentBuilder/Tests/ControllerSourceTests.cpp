// Controllers in the content: a controller source turned into the stored constant (parameters,
// layers with masks and sync, states with every field, transitions, any-state transitions, entry
// and exit nodes, blend trees of every type, nested), the refusals naming the member, the stored
// form through --dump, and the golden state walk of a locomotion controller driven through its
// playable (StateWalk: 300 frames at 1/30 s from a seeded schedule, well under a second).
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayable.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/Controller.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ControllerSource.h"
#include "Tools/ContentBuilder/SceneBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

using namespace torvik;

namespace
{
AnimationClip* TimedClip(const char* name, float length)
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    memory::Allocator& alloc = clip->GetClipAllocator();
    auto* muscle = new (alloc.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
    muscle->m_StopTime = length;
    muscle->m_Clip.Set(new (alloc.Allocate(sizeof(Clip), 16)) Clip());
    clip->SetMuscleClip(muscle, sizeof(ClipMuscleConstant));
    return clip;
}

// Clips by reference name and behaviours as plain named objects, all destroyed with it.
struct Sources
{
    Sources()
    {
        const std::pair<const char*, float> lengths[] = {{"Idle", 2.0f},   {"Walk", 1.0f},   {"Run", 0.8f},
                                                         {"Jump", 0.9f},   {"Crouch", 1.5f}, {"Look", 3.0f},
                                                         {"Strafe", 1.0f}, {"Back", 1.0f}};
        for (const auto& [name, length] : lengths)
            clips.push_back(TimedClip(name, length));
        hooks.clip = [this](const std::string& reference, std::string& reason) -> AnimationClip* {
            for (AnimationClip* clip : clips)
                if (reference == std::string("@asset:clips/") + clip->GetName())
                    return clip;
            reason = "no clip";
            return nullptr;
        };
        hooks.behaviour = [this](const JsonValue& source, const std::string&, std::string& reason) -> Object* {
            if (!source.IsObject() || !source.HasMember("log") || !source["log"].IsString())
            {
                reason = "expected {\"log\": name}";
                return nullptr;
            }
            AnimationClip* named = static_cast<AnimationClip*>(
                Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
            named->SetName(source["log"].GetString());
            behaviours.push_back(named);
            return named;
        };
    }
    ~Sources()
    {
        for (Object* object : owned)
            DestroyObjectChecked(object, true);
        for (Object* object : behaviours)
            DestroyObjectChecked(object, true);
        for (AnimationClip* clip : clips)
            DestroyObjectChecked(clip, true);
    }

    // The controller of a source, or null with the error in `error`.
    AnimatorController* Build(const std::string& text, std::string& error)
    {
        auto* controller = static_cast<AnimatorController*>(
            Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName("Soldier");
        owned.push_back(controller);
        JsonReadTransfer document(text.data(), text.size(), uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
        if (document.GetParseError() != 0)
        {
            error = "parse error at " + std::to_string(document.GetParseErrorOffset());
            return nullptr;
        }
        error = FillControllerFromJson(*controller, document.GetDocument(), "Soldier.json", hooks);
        return error.empty() ? controller : nullptr;
    }

    std::vector<AnimationClip*> clips;
    std::vector<Object*> behaviours;
    std::vector<Object*> owned;
    ControllerSourceHooks hooks;
};

// Idle; Move with a 1D tree of Walk and Run by Speed; Jump by a trigger from any state with an exit
// time back to Idle; the Crouching sub-state machine, entered by Crouch and left through its exit;
// logging behaviours on the sub-state machine and its state; an additive upper layer.
const char* const kLocomotion = R"({
  "parameters": [{"name": "Speed", "type": "float"}, {"name": "Jump", "type": "trigger"},
                 {"name": "Crouch", "type": "bool"}],
  "layers": [
    {"name": "Base", "stateMachine": {
      "defaultState": "Idle",
      "states": [
        {"name": "Idle", "motion": "@asset:clips/Idle", "loop": true, "tag": "Still",
         "transitions": [
           {"to": "Crouching", "duration": 0.1, "conditions": [{"parameter": "Crouch"}]},
           {"to": "Move", "duration": 0.2, "fixedDuration": true,
            "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 0.1}]}]},
        {"name": "Move", "loop": true,
         "blendTree": {"type": "1d", "parameter": "Speed", "children": [
           {"motion": "@asset:clips/Walk", "threshold": 0.25}, {"motion": "@asset:clips/Run", "threshold": 1}]},
         "transitions": [{"to": "Idle", "duration": 0.25, "interruptionSource": "destination",
                          "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 0.1}]}]},
        {"name": "Jump", "motion": "@asset:clips/Jump",
         "transitions": [{"to": "Idle", "exitTime": 0.9, "duration": 0.1}]}],
      "anyStateTransitions": [{"to": "Jump", "duration": 0.05, "canTransitionToSelf": false,
                               "conditions": [{"parameter": "Jump"}]}],
      "stateMachines": [
        {"name": "Crouching", "defaultState": "Low", "behaviours": [{"log": "CrouchingLog"}],
         "states": [{"name": "Low", "motion": "@asset:clips/Crouch", "loop": true, "behaviours": [{"log": "LowLog"}],
                     "transitions": [{"to": "exit", "duration": 0.1,
                                      "conditions": [{"parameter": "Crouch", "mode": "ifNot"}]}]}],
         "exitTransitions": [{"to": "Idle"}]}]}},
    {"name": "Upper", "weight": 0.5, "blending": "additive", "skeletonMask": [{"path": "Hips/Spine"}],
     "stateMachine": {"states": [{"name": "Look", "motion": "@asset:clips/Look", "loop": true}]}}]
})";

TEST(ControllerSource, LocomotionBuildsTheConstant)
{
    Sources sources;
    std::string error;
    AnimatorController* controller = sources.Build(kLocomotion, error);
    ASSERT_NE(controller, nullptr) << error;
    const ControllerConstant& c = *controller->GetConstant(false);
    ASSERT_EQ(c.m_LayerCount, 2u);
    ASSERT_EQ(c.m_StateMachineCount, 2u);
    EXPECT_EQ(c.m_LayerArray[0]->m_DefaultWeight, 1.0f);
    EXPECT_EQ(c.m_LayerArray[1]->m_DefaultWeight, 0.5f);
    EXPECT_EQ(c.m_LayerArray[1]->m_LayerBlendingMode, uint32_t(kLayerBlendingAdditive));
    EXPECT_EQ(c.m_LayerArray[1]->m_SkeletonMask->m_Data[0].m_PathHash, CRC32("Hips/Spine"));
    EXPECT_EQ(c.m_LayerArray[0]->m_Binding, CRC32("Base"));

    const StateMachineConstant& m = *c.m_StateMachineArray[0];
    ASSERT_EQ(m.m_StateConstantCount, 4u); // Idle, Move, Jump, then Low of the sub-state machine
    EXPECT_EQ(m.m_DefaultState, 0u);
    const StateConstant& low = *m.m_StateConstantArray[3];
    EXPECT_EQ(low.m_NameID, CRC32("Low"));
    EXPECT_EQ(low.m_PathID, CRC32("Crouching.Low"));
    EXPECT_EQ(low.m_FullPathID, CRC32("Base.Crouching.Low"));
    EXPECT_EQ(m.m_StateConstantArray[0]->m_TagID, CRC32("Still"));
    EXPECT_EQ(m.m_StateConstantArray[0]->m_Loop, 1);
    // Entry and exit nodes of the top machine, then of Crouching.
    ASSERT_EQ(m.m_SelectorStateConstantCount, 4u);
    const SelectorStateConstant& entry = *m.m_SelectorStateConstantArray[2];
    EXPECT_EQ(entry.m_IsEntry, 1);
    EXPECT_EQ(entry.m_FullPathID, CRC32("Base.Crouching"));
    EXPECT_EQ(entry.m_TransitionConstantArray[0]->m_Destination, 3u);
    const SelectorStateConstant& exit = *m.m_SelectorStateConstantArray[3];
    ASSERT_EQ(exit.m_TransitionConstantCount, 2u);
    EXPECT_EQ(exit.m_TransitionConstantArray[0]->m_Destination, 0u);                     // exitTransitions: Idle
    EXPECT_EQ(exit.m_TransitionConstantArray[1]->m_Destination, kSelectorStateBase + 0); // else the parent again
    const TransitionConstant& toCrouch = *m.m_StateConstantArray[0]->m_TransitionConstantArray[0];
    EXPECT_EQ(toCrouch.m_DestinationState, kSelectorStateBase + 2);
    const TransitionConstant& toMove = *m.m_StateConstantArray[0]->m_TransitionConstantArray[1];
    EXPECT_EQ(toMove.m_HasFixedDuration, 1);
    EXPECT_EQ(toMove.m_ConditionConstantArray[0]->m_ConditionMode, uint32_t(kConditionGreater));
    EXPECT_EQ(toMove.m_ConditionConstantArray[0]->m_EventID, CRC32("Speed"));
    const TransitionConstant& back = *m.m_StateConstantArray[2]->m_TransitionConstantArray[0];
    EXPECT_EQ(back.m_HasExitTime, 1);
    EXPECT_EQ(back.m_ExitTime, 0.9f);
    ASSERT_EQ(m.m_AnyStateTransitionConstantCount, 1u);
    EXPECT_EQ(m.m_AnyStateTransitionConstantArray[0]->m_CanTransitionToSelf, 0);
    EXPECT_EQ(m.m_StateConstantArray[1]->m_TransitionConstantArray[0]->m_InterruptionSource,
              uint32_t(kInterruptionDestination));

    // The clip list in order of first use; the 1D tree over Walk and Run.
    ASSERT_EQ(controller->GetAnimationClips().size(), 6u);
    EXPECT_EQ(controller->GetAnimationClips()[1].GetInstanceID(), sources.clips[1]->GetInstanceID());
    const BlendTreeConstant& move = *m.m_StateConstantArray[1]->m_BlendTreeConstantArray[0];
    ASSERT_EQ(move.m_NodeCount, 3u);
    EXPECT_EQ(move.m_NodeArray[0]->m_Blend1DData->m_ChildThresholdArray[0], 0.25f);
    EXPECT_EQ(move.m_NodeArray[2]->m_ClipID, 2u);

    // Parameters by type group, and the names behind the hashes.
    ASSERT_EQ(c.m_Values->m_Count, 3u);
    EXPECT_EQ(c.m_Values->m_ValueArray[1].m_Type, uint32_t(kTriggerType));
    EXPECT_EQ(c.m_Values->m_ValueArray[2].m_Index, 1u); // the second of the bool group
    EXPECT_EQ(controller->GetTOS().at(CRC32("Base.Crouching.Low")), "Base.Crouching.Low");

    // Behaviours: the sub-state machine's by its path, the state's by its full path.
    ASSERT_EQ(controller->GetBehaviours().size(), 2u);
    const StateMachineBehaviourIndexTable& table = controller->GetBehaviourIndexTable();
    ASSERT_NE(table.Find(CRC32("Base.Crouching.Low"), 0), nullptr);
    ASSERT_NE(table.Find(CRC32("Base.Crouching"), 0), nullptr);
    EXPECT_FALSE(controller->CanRunInJob());
}

TEST(ControllerSource, EveryBlendTreeTypeNestsAndSyncedLayersPlayTheirOwnMotions)
{
    Sources sources;
    std::string error;
    AnimatorController* controller = sources.Build(R"({
      "parameters": [{"name": "X", "type": "float"}, {"name": "Y", "type": "float"}, {"name": "W", "type": "float"}],
      "layers": [
        {"name": "Base", "stateMachine": {"states": [{"name": "Blend", "blendTree": {
          "type": "direct", "normalize": true, "children": [
            {"parameter": "W", "blendTree": {"type": "freeformDirectional2d", "parameter": "X", "parameterY": "Y",
              "children": [{"motion": "@asset:clips/Idle", "position": [0, 0]},
                           {"motion": "@asset:clips/Walk", "position": [0, 1]},
                           {"motion": "@asset:clips/Strafe", "position": [1, 0]}]}},
            {"blendTree": {"type": "freeformCartesian2d", "parameter": "X", "parameterY": "Y",
              "children": [{"motion": "@asset:clips/Run", "position": [0, 0], "timeScale": 2},
                           {"motion": "@asset:clips/Back", "position": [0, -1], "mirror": true}]}},
            {"blendTree": {"type": "simpleDirectional2d", "parameter": "X", "parameterY": "Y",
              "children": [{"motion": "@asset:clips/Walk", "position": [0, 1]},
                           {"motion": "@asset:clips/Back", "position": [0, -1]}]}}]}}]}},
        {"name": "Hurt", "syncedLayer": "Base", "syncedLayerAffectsTiming": true,
         "motions": {"Blend": "@asset:clips/Crouch"}}]
    })",
                                                   error);
    ASSERT_NE(controller, nullptr) << error;
    const ControllerConstant& c = *controller->GetConstant(false);
    ASSERT_EQ(c.m_StateMachineCount, 1u);
    EXPECT_EQ(c.m_LayerArray[1]->m_StateMachineIndex, 0u);
    EXPECT_EQ(c.m_LayerArray[1]->m_StateMachineMotionSetIndex, 1u);
    EXPECT_EQ(c.m_LayerArray[1]->m_SyncedLayerAffectsTiming, 1);
    const StateMachineConstant& m = *c.m_StateMachineArray[0];
    EXPECT_EQ(m.m_MotionSetCount, 2u);
    const StateConstant& state = *m.m_StateConstantArray[0];
    ASSERT_EQ(state.m_BlendTreeConstantIndexCount, 2u);
    ASSERT_EQ(state.m_BlendTreeConstantCount, 2u);
    const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[0];
    // Breadth first: the direct root, its three inner children, then their seven leaves.
    ASSERT_EQ(tree.m_NodeCount, 11u);
    const BlendTreeNode& root = *tree.m_NodeArray[0];
    EXPECT_EQ(root.m_BlendType, uint32_t(kBlendDirect));
    EXPECT_EQ(root.m_BlendDirectData->m_NormalizedBlendValues, 1);
    EXPECT_EQ(root.m_BlendDirectData->m_ChildParameterIDArray[0], CRC32("W"));
    EXPECT_EQ(root.m_BlendDirectData->m_ChildParameterIDArray[1], kBlendNoParameter);
    EXPECT_EQ(root.m_ChildIndices[2], 3u);
    const BlendTreeNode& directional = *tree.m_NodeArray[1];
    EXPECT_EQ(directional.m_BlendType, uint32_t(kBlendFreeformDirectional2D));
    EXPECT_EQ(directional.m_BlendEventYID, CRC32("Y"));
    EXPECT_EQ(directional.m_Blend2DData->m_ChildPairVectorCount, 9u); // baked pair data
    EXPECT_EQ(tree.m_NodeArray[2]->m_BlendType, uint32_t(kBlendFreeformCartesian2D));
    EXPECT_EQ(tree.m_NodeArray[3]->m_Blend2DData->m_ChildPairVectorCount, 0u); // simple: nothing baked
    EXPECT_EQ(directional.m_ChildIndices[0], 4u);
    EXPECT_EQ(tree.m_NodeArray[7]->m_Duration, 0.5f); // Run at twice the speed
    EXPECT_EQ(tree.m_NodeArray[8]->m_Mirror, 1);
    EXPECT_EQ(controller->GetAnimationClips().size(), 6u); // Walk and Back once each
    const BlendTreeConstant& hurt = *state.m_BlendTreeConstantArray[1];
    EXPECT_EQ(hurt.m_NodeCount, 1u);
    EXPECT_EQ(controller->GetAnimationClips()[hurt.m_NodeArray[0]->m_ClipID].GetInstanceID(),
              sources.clips[4]->GetInstanceID());
}

TEST(ControllerSource, RefusalsNameTheMember)
{
    struct Case
    {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {R"({"layers": [{"stateMachine": {"states": [{"name": "A", "transitions": [{"to": "A", "exitTime": 1,
            "conditions": [{"parameter": "Missing", "mode": "greater"}]}]}]}}]})",
         "Soldier.json: layers[0].stateMachine.states[0].transitions[0].conditions[0].parameter: no parameter "
         "\"Missing\""},
        {R"({"layers": [{"stateMachine": {"states": [{"name": "A", "transitions": [{"to": "Nowhere",
            "exitTime": 1}]}]}}]})",
         "Soldier.json: layers[0].stateMachine.states[0].transitions[0].to: no state or state machine \"Nowhere\""},
        {R"({"layers": [{"stateMachine": {"states": [{"name": "A", "motion": "@asset:clips/Gone"}]}}]})",
         "Soldier.json: layers[0].stateMachine.states[0].motion: no clip \"@asset:clips/Gone\""},
        {R"({"parameters": [{"name": "S", "type": "bool"}], "layers": [{"stateMachine": {"states": [{"name": "A",
            "blendTree": {"parameter": "S", "children": [{"motion": "@asset:clips/Idle"}]}}]}}]})",
         "Soldier.json: layers[0].stateMachine.states[0].blendTree.parameter: the parameter \"S\" is not a float"},
        {R"({"layers": [{"stateMachine": {"states": [{"name": "A", "spin": 2}]}}]})",
         "Soldier.json: layers[0].stateMachine.states[0].spin: no field reads this member"},
        {R"({"layers": [{"stateMachine": {"states": [{"name": "A"}, {"name": "A"}]}}]})",
         "Soldier.json: layers[0].stateMachine.states[1].name: another state or state machine is named \"A\""},
        {R"({"layers": [{"name": "B", "syncedLayer": "Base"}]})",
         "Soldier.json: layers[0].syncedLayer: no layer with a state machine is named \"Base\""},
        {R"({"layers": []})", "Soldier.json: layers: expected at least one layer"},
    };
    for (const Case& c : cases)
    {
        Sources sources;
        std::string error;
        EXPECT_EQ(sources.Build(c.source, error), nullptr) << c.source;
        EXPECT_EQ(error, c.error);
    }
}

TEST(ControllerSource, StoredControllerReadsBackAndDumps)
{
    Sources sources;
    std::string error;
    AnimatorController* controller = sources.Build(kLocomotion, error);
    ASSERT_NE(controller, nullptr) << error;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToMemory(*controller, bytes, kReadWriteFromSerializedFile);
    const std::string listing = DescribeStoredController(TypeOf<AnimatorController>()->persistentTypeID,
                                                         std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_NE(listing.find("controller Soldier: 2 layers, 2 state machines, 3 parameters, 6 clips, 2 behaviours"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("layer Base: state machine 0 (motion set 0), 4 states, 1 any-state transitions, 4 nodes, "
                           "default Base.Idle"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("layer Upper: state machine 1 (motion set 0), 1 states"), std::string::npos) << listing;
}

// The builder end to end: a controller over two baked clips and a behaviour stored as a data
// object, built beside the fewest sources a build takes, listed by --dump and read back by the
// player as any shared asset.
TEST(ControllerSource, TheBuildStoresTheControllerAndThePlayerReadsIt)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("quellin-controllers-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteMinimalContent(folder / "Content");
    auto write = [&](const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    };
    for (const char* name : {"Walk", "Run"})
        write(folder / "Content" / "clips" / "soldier" / (std::string(name) + ".json"),
              R"({"legacy": false, "curves": [{"path": "Hips", "property": "position",
                  "keys": [[0, 0, 0, 0], [1, 0, 0, 1]]}]})");
    write(folder / "Content" / "controllers" / "Soldier.json", R"({
      "parameters": [{"name": "Speed", "type": "float", "default": 0.5}],
      "layers": [{"name": "Base", "stateMachine": {"states": [
        {"name": "Move", "blendTree": {"parameter": "Speed", "children": [
          {"motion": "@asset:clips/soldier/Walk", "threshold": 0}, {"motion": "@asset:clips/soldier/Run", "threshold": 1}]},
         "behaviours": [{"script": "Game.LocalizationService"}]}]}}]})");
    ASSERT_EQ(BuildContentFolder((folder / "Content").string(), (folder / "Data").string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder((folder / "Data").string(), listing), "");
    EXPECT_NE(listing.find("controller Soldier: 1 layers, 1 state machines, 1 parameters, 2 clips, 1 behaviours"),
              std::string::npos);

    std::vector<std::string> mapped;
    ASSERT_EQ(LoadBuiltData(folder / "Data", mapped), "");
    const int32_t id = GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(
        "sharedassets0.assets", LocalIdentifierOfPath("controllers/Soldier"));
    AnimatorController* controller = PPtr<AnimatorController>(id);
    ASSERT_NE(controller, nullptr);
    const ControllerConstant* constant = controller->GetConstant(true);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->m_DefaultValues->m_FloatValues[0], 0.5f);
    ASSERT_EQ(controller->GetAnimationClips().size(), 2u);
    AnimationClip* walk = controller->GetAnimationClips()[0];
    ASSERT_NE(walk, nullptr);
    EXPECT_STREQ(walk->GetName(), "Walk");
    ASSERT_EQ(controller->GetBehaviours().size(), 1u);
    EXPECT_NE(dynamic_cast<CodeBehaviour*>(static_cast<Object*>(controller->GetBehaviours()[0])), nullptr);
    EXPECT_FALSE(controller->CanRunInJob());
    AnimatorControllerPlayable playable;
    playable.SetController(controller);
    EXPECT_TRUE(playable.IsValid());
    playable.RunStateMachines(0.1f);
    AnimatorStateInfoRecord info;
    ASSERT_TRUE(playable.GetStateInfo(0, 0, info));
    EXPECT_EQ(uint32_t(info.fullPathHash), CRC32("Base.Move"));
    EXPECT_NEAR(info.length, 1.0f, 1e-6f);
    playable.SetController(nullptr);
    UnloadBuiltData(mapped);
    fs::remove_all(folder);
}

// The behaviour calls of the walk, as the dispatch delivers them.
std::vector<std::string>* g_Calls = nullptr;
bool Receive(Object&)
{
    return true;
}
int32_t Parameters(Object&, const char*)
{
    return 2;
}
bool Call(Object& o, const char* method, Object*, uint32_t, const PlayableHandle*)
{
    g_Calls->push_back(std::string(method) + " " + o.GetName());
    return true;
}
bool Shared(Object&)
{
    return true; // the walk's loggers are plain objects: nothing to copy
}
const StateMachineBehaviourScriptHooks kLoggers = {&Receive, &Parameters, nullptr, &Call, &Shared, nullptr};

std::string Walk(Sources& sources)
{
    std::string error;
    AnimatorController* controller = sources.Build(kLocomotion, error);
    if (controller == nullptr)
        return error;
    SetStateMachineBehaviourScriptHooks(&kLoggers);
    std::vector<std::string> calls;
    g_Calls = &calls;
    // A test graph: the controller playable under a root animation playable.
    AnimationPlayable* root = new AnimationPlayable;
    AnimatorControllerPlayable* playable = new AnimatorControllerPlayable;
    playable->SetController(controller);
    AnimationPlayable::ConnectInput(playable, root, 0, -1);
    playable->CreateBehaviours(nullptr);

    const uint32_t speed = CRC32("Speed"), jump = CRC32("Jump"), crouch = CRC32("Crouch");
    std::mt19937 random(7);
    float target = 0.0f, value = 0.0f;
    bool crouching = false;
    std::ostringstream log;
    auto name = [&](uint32_t hash) {
        auto found = controller->GetTOS().find(hash);
        return found != controller->GetTOS().end() ? std::string(found->second.c_str()) : std::string("?");
    };
    FrameData frame;
    for (int f = 0; f < 300; ++f)
    {
        const uint32_t r = random();
        if (f % 30 == 0)
            target = float(r % 5) * 0.25f;
        value += std::max(-0.1f, std::min(0.1f, target - value));
        playable->SetFloat(speed, value);
        const bool jumps = (r >> 8) % 61 == 0;
        if (jumps)
            playable->SetTrigger(jump);
        crouching = (f / 45) % 2 == 1;
        playable->SetBool(crouch, crouching);

        calls.clear();
        frame.updateId = f + 1;
        frame.previousTime = frame.time;
        frame.time = (f + 1) / 30.0;
        playable->PrepareFrame(frame);

        char head[96];
        std::snprintf(head, sizeof head, "%03d speed %.2f%s%s", f, value, crouching ? " crouch" : "",
                      jumps ? " jump" : "");
        log << head;
        for (int32_t layer = 0; layer < playable->LayerCount(); ++layer)
        {
            AnimatorStateInfoRecord current, next;
            playable->GetStateInfo(layer, 0, current);
            const bool transition = playable->GetStateInfo(layer, 1, next);
            const StateMachineMemory& memory = *playable->GetControllerMemory()->m_StateMachineMemory[uint32_t(layer)];
            char line[160];
            std::snprintf(line, sizeof line, " | L%d %s %.3f", layer, name(uint32_t(current.fullPathHash)).c_str(),
                          current.normalizedTime);
            log << line;
            if (transition)
            {
                std::snprintf(line, sizeof line, " -> %s %.3f t %.3f", name(uint32_t(next.fullPathHash)).c_str(),
                              next.normalizedTime, memory.m_TransitionTime);
                log << line;
            }
            AnimationMixerPlayable* machine = playable->GetStateMachineMixer(uint32_t(layer), 0);
            for (int32_t slot = 0; slot < 2; ++slot)
            {
                auto* state = dynamic_cast<AnimationMixerPlayable*>(machine->GetInput(slot));
                if (state == nullptr)
                    continue;
                const float w = Playable::GetInputWeight(machine, slot);
                for (int32_t j = 0; j + 1 < state->GetInputCount(); ++j)
                {
                    const float clipWeight = Playable::GetInputWeight(state, j) * w;
                    auto* clip = static_cast<AnimationClipPlayable*>(state->GetInput(j));
                    if (clipWeight > 0.0f && clip->GetAnimationClip() != nullptr)
                    {
                        std::snprintf(line, sizeof line, " %s %.3f@%.3f", clip->GetAnimationClip()->GetName(),
                                      clipWeight, clip->GetTime());
                        log << line;
                    }
                }
            }
        }
        const ControllerWorkspace& workspace = *playable->GetControllerWorkspace();
        const ValueConstant& jumpValue = controller->GetConstant(false)->m_Values->m_ValueArray[1];
        if (workspace.m_TriggerFlags[jumpValue.m_Index] != 0)
            log << " | consumed Jump";
        for (const std::string& call : calls)
            log << " | " << call;
        log << "\n";
    }
    g_Calls = nullptr;
    SetStateMachineBehaviourScriptHooks(nullptr);
    ReleaseTree(root);
    root->DestroyTree();
    return log.str();
}

TEST(StateWalk, LocomotionMatchesItsGoldenWalk)
{
    std::string first, second;
    {
        Sources sources;
        first = Walk(sources);
    }
    {
        Sources sources;
        second = Walk(sources);
    }
    ASSERT_EQ(first, second); // two runs are identical
    ASSERT_NE(first.find("\n299 "), std::string::npos) << first;
    const std::string path = std::string(QUELLIN_CONTENT_FIXTURES) + "/state-walk.log";
    if (std::getenv("QUELLIN_UPDATE_ANIMATION_GOLDEN") != nullptr)
    {
        std::ofstream(path, std::ios::binary) << first;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "no golden walk at " << path << " (scripts/update-animation-golden)";
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(first, kept.str());
    // In every frame and layer the clips' weights make at most one whole pose (an interrupted
    // transition's captured pose holds the rest): none above 1, together not above 1 (a
    // transition's last frame once gave the next state more than its whole weight).
    const std::regex clipWeight(" [A-Za-z]+ ([0-9.]+)@");
    std::istringstream lines(first);
    for (std::string line; std::getline(lines, line);)
    {
        size_t at = line.find(" | L");
        while (at != std::string::npos)
        {
            const size_t end = line.find(" | ", at + 4);
            const std::string layer = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
            float sum = 0.0f;
            for (std::sregex_iterator m(layer.begin(), layer.end(), clipWeight), none; m != none; ++m)
            {
                const float w = std::stof((*m)[1].str());
                EXPECT_LE(w, 1.0005f) << line;
                sum += w;
            }
            EXPECT_LE(sum, 1.002f) << line;
            at = end;
        }
    }
    // The walk visits what the controller offers.
    for (const char* seen : {"Base.Move", "Base.Jump", "Base.Crouching.Low", "OnStateMachineEnter CrouchingLog",
                             "OnStateMachineExit CrouchingLog", "consumed Jump", "Walk", "Run"})
        EXPECT_NE(first.find(seen), std::string::npos) << seen;
}
} // namespace
