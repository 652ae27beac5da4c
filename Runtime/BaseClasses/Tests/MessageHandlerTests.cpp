#include "Runtime/BaseClasses/MessageHandler.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/GameObjectTestClasses.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
using Lines = std::vector<std::string>;

Lines Events(const std::string& prefix)
{
    Lines lines;
    for (const std::string& line : TestEventLog())
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}

std::string TagOf(Component* receiver)
{
    if (RecordingComponent* recording = dynamic_cast<RecordingComponent*>(receiver))
        return recording->tag;
    return receiver->GetType()->className;
}

void RecordMessage(Component* receiver, int32_t messageID, MessageData& data)
{
    TestEventLog().push_back("handled " + TagOf(receiver) + " " + GetMessageHandler().GetMessageName(messageID));
}

void RecordGeneric(Component* receiver, int32_t messageID, MessageData&)
{
    TestEventLog().push_back("generic " + TagOf(receiver) + " " + GetMessageHandler().GetMessageName(messageID));
}

bool RefuseAll(Component*, int32_t)
{
    return false;
}

const RTTI* Builtin(const char* name)
{
    return TypeManager::Get().ClassNameToRTTI(name, false);
}

// The global handler, numbered over the engine messages for the test's duration.
class MessageHandlerTest : public testing::Test
{
protected:
    void SetUp() override { GetMessageHandler().Initialize(TypeManager::GetPtr(), TypeOf<Object>()); }
    void TearDown() override { GetMessageHandler().Cleanup(); }

    MessageHandler& handler = GetMessageHandler();
    ObjectMaker maker;
};

TEST_F(MessageHandlerTest, EngineMessagesAreNumberedByByteWiseNameOrder)
{
    struct Expected
    {
        const char* name;
        int32_t id;
    };
    const Expected expected[] = {
        {"OnTriggerEnter", 63},
        {"OnTriggerExit", 65},
        {"OnTriggerStay", 67},
        {"OnCollisionEnter", 17},
        {"OnCollisionExit", 19},
        {"OnCollisionStay", 21},
        {"OnCollisionEnter2D", 18},
        {"OnCollisionExit2D", 20},
        {"OnCollisionStay2D", 22},
        {"OnTriggerEnter2D", 64},
        {"OnTriggerExit2D", 66},
        {"OnTriggerStay2D", 68},
        {"OnJointBreak2D", 42},
        {"OnJointBreak", 41},
        {"OnTransformChanged", 60},
        {"OnBeforeTransformParentChanged", 9},
        {"OnTransformParentChanged", 62},
        {"OnTransformChildrenChanged", 61},
        {"OnParticleCollision", 48},
        {"OnParticleTrigger", 49},
        {"OnDidModifyMeshValidity", 33},
        {"OnDidModifyMeshDelete", 32},
        {"OnDidModifyMeshBounds", 31},
        {"OnDidModifyMesh", 30},
        {"OnLayersChanged", 43},
        {"OnDestroyedComponent", -1},
        {"OnDidAddComponent", 25},
        {"OnDidRemoveComponent", 35},
        {"OnBecameVisible", 8},
        {"OnBecameInvisible", 7},
        {"OnWillRenderObject", 69},
        {"OnPreCull", 53},
        {"OnPostRender", 52},
        {"OnPreRender", 54},
        {"OnControllerColliderHit", 24},
        {"OnAnimatorMove", 2},
        {"OnAnimatorMoveBuiltin", 3},
        {"OnAnimatorIK", 1},
        {"ForceRecreateCollider", 0},
        {"OnServerInitialized", 57},
        {"OnPlayerConnected", 50},
        {"OnConnectedToServer", 23},
        {"OnPlayerDisconnected", 51},
        {"OnDisconnectedFromServer", 38},
        {"OnFailedToConnect", 39},
        {"OnFailedToConnectToMasterServer", 40},
        {"OnDisconnectedFromMasterServer", 37},
        {"OnMasterServerEvent", 45},
        {"OnLevelWasLoaded", 44},
        {"OnApplicationPause", 5},
        {"OnApplicationFocus", 4},
        {"OnApplicationQuit", 6},
        {"OnTerrainChanged", 59},
        {"OnDidModifyAnimatorController", 27},
        {"OnDidModifyMotion", 34},
        {"OnDidDeleteMotion", 26},
        {"OnDidVelocityChange", 36},
        {"OnDidModifyAvatar", 29},
        {"OnRectTransformRemoved", 56},
        {"OnDidModifyAudioMixer", 28},
        {"OnChangeAudioMixerFloat", 14},
        {"OnChangeAudioMixerMute", 15},
        {"OnChangeAudioMixerSolo", 16},
        {"OnChangeAudioMixerBypassGroupEffects", 12},
        {"OnChangeAudioMixerBypassSingleEffect", 13},
        {"OnRectTransformDimensionsChange", 55},
        {"OnMovieEvent", 47},
        {"OnCanvasGroupChanged", 10},
        {"OnCanvasHierarchyChanged", 11},
        {"OnSetPolygon2D", 58},
        {"OnMeshFilterChanged", 46},
    };
    int32_t count = 0;
    MessageIdentifier* const* messages = GetBuiltinMessages(count);
    ASSERT_EQ(count, 71);
    for (int32_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(messages[i]->name, expected[i].name);
        EXPECT_EQ(messages[i]->messageID, expected[i].id);
        if (expected[i].id >= 0)
        {
            EXPECT_STREQ(handler.GetMessageName(expected[i].id), expected[i].name);
        }
    }
    EXPECT_EQ(handler.GetMessageCount(), 70);
    EXPECT_EQ(kOnDestroyedComponent.messageID, -1);
    EXPECT_EQ(handler.MessageNameToID("OnDestroyedComponent"), -1);
    EXPECT_EQ(handler.MessageNameToID("ForceRecreateCollider"), 0);

    // Parameter types resolve through the registry; a class no module registers stays named.
    EXPECT_EQ(handler.GetMessageParameterType(kOnTransformChanged.messageID), Builtin("int"));
    EXPECT_EQ(handler.GetMessageParameterType(kOnDidAddComponent.messageID), TypeOf<Component>());
    EXPECT_EQ(handler.GetMessageParameterType(kOnLayersChanged.messageID), nullptr);
    const MessageIdentifier server = handler.GetMessage(kOnServerInitialized.messageID);
    EXPECT_STREQ(server.scriptParameterName, "NetworkPlayer");
    EXPECT_EQ(server.options, 1);
}

TEST_F(MessageHandlerTest, HandlerWithWrongParameterTypeIsDisabled)
{
    handler.RegisterMessageCallback(TypeOf<PlainComponent>(), kOnTransformChanged, &RecordMessage, Builtin("float"));
    LogCapture log;
    handler.ResolveCallbacks();
    ASSERT_EQ(log.callbacks.size(), 1u);
    EXPECT_EQ(log.callbacks[0].message,
              "The message: OnTransformChanged in the class with type index: " +
                  std::to_string(TypeOf<PlainComponent>()->runtimeTypeIndex) +
                  " uses a parameter type that is different from the message's parameter type: float != int.");

    GameObject* go = maker.Make<GameObject>();
    go->AddComponentInternal(maker.Make<PlainComponent>());
    MessageData data;
    data.SetInt(1);
    go->SendMessageAny(kOnTransformChanged, data);
    EXPECT_TRUE(Events("handled").empty());
    EXPECT_FALSE(go->WillHandleMessage(kOnTransformChanged));
}

TEST_F(MessageHandlerTest, SubclassReceivesThroughItsBaseHandlerOthersAreNotCalled)
{
    handler.RegisterMessageCallback(TypeOf<RecordingComponent>(), kOnLayersChanged, &RecordMessage, nullptr);
    handler.ResolveCallbacks();

    GameObject* go = maker.Make<GameObject>();
    maker.AddComponent<PlainComponent>(go, "");
    maker.AddComponent<RecordingDerivedComponent>(go, "derived");
    GameObject* plainOnly = maker.Make<GameObject>();
    maker.AddComponent<PlainComponent>(plainOnly, "");

    go->SetLayer(4);
    plainOnly->SetLayer(4);
    EXPECT_EQ(Events("handled"), (Lines{"handled derived OnLayersChanged"}));
    EXPECT_TRUE(go->WillHandleMessage(kOnLayersChanged));
    EXPECT_FALSE(plainOnly->WillHandleMessage(kOnLayersChanged));
}

TEST_F(MessageHandlerTest, RemovedComponentIsAnnouncedToTheRemainingOnes)
{
    handler.RegisterMessageCallback(TypeOf<RecordingComponent>(), kOnDidRemoveComponent, &RecordMessage,
                                    TypeOf<Component>());
    handler.ResolveCallbacks();
    GameObject* go = maker.Make<GameObject>();
    maker.AddComponent<RecordingComponent>(go, "a");
    maker.AddComponent<RecordingComponent>(go, "b");
    maker.AddComponent<RecordingComponent>(go, "c");
    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(Events("handled"), (Lines{"handled a OnDidRemoveComponent", "handled c OnDidRemoveComponent"}));
}

GameObject* s_Owner = nullptr;

void RemoveLastComponent(Component* receiver, int32_t messageID, MessageData& data)
{
    RecordMessage(receiver, messageID, data);
    s_Owner->RemoveComponentAtIndex(s_Owner->GetComponentCount() - 1);
}

TEST_F(MessageHandlerTest, SendRereadsTheListAfterEveryCall)
{
    handler.RegisterMessageCallback(TypeOf<RecordingComponent>(), kOnLayersChanged, &RemoveLastComponent, nullptr);
    handler.ResolveCallbacks();
    GameObject* go = maker.Make<GameObject>();
    s_Owner = go;
    maker.AddComponent<RecordingComponent>(go, "a");
    maker.AddComponent<RecordingComponent>(go, "b");
    maker.AddComponent<RecordingComponent>(go, "c");
    MessageData data;
    go->SendMessageAny(kOnLayersChanged, data);
    // a removes c, b removes itself; nothing removed is called.
    EXPECT_EQ(Events("handled"), (Lines{"handled a OnLayersChanged", "handled b OnLayersChanged"}));
    EXPECT_EQ(go->GetComponentCount(), 1);
    s_Owner = nullptr;
}

TEST_F(MessageHandlerTest, GenericHandlerReceivesOnlyMessagesFlaggedForScripts)
{
    handler.RegisterAllMessagesCallback(TypeOf<PlainComponent>(), &RecordGeneric, &RefuseAll);
    handler.ResolveCallbacks();
    GameObject* go = maker.Make<GameObject>();
    PlainComponent* plain = maker.AddComponent<PlainComponent>(go, "");

    MessageData data;
    go->SendMessageAny(kOnCollisionEnter, data);
    go->SendMessageAny(kOnLayersChanged, data);
    plain->SendMessageAny(kOnApplicationQuit, data);
    handler.SendMessageToComponent(plain, kOnBecameVisible, data);
    EXPECT_EQ(Events("generic"),
              (Lines{"generic PlainComponent OnCollisionEnter", "generic PlainComponent OnApplicationQuit",
                     "generic PlainComponent OnBecameVisible"}));
    EXPECT_TRUE(handler.CanHandle(TypeOf<PlainComponent>()->runtimeTypeIndex, kOnCollisionEnter));
    // The can-handle check decides for the generic case.
    EXPECT_FALSE(go->WillHandleMessage(kOnCollisionEnter));
}

TEST(MessageHandler, ConflictingDefinitionsAreLoggedAndTheFirstKept)
{
    MessageIdentifier first = {"OnConflict", nullptr, -1, nullptr, 0, nullptr};
    MessageIdentifier otherOptions = {"OnConflict", nullptr, -1, nullptr, 1, nullptr};
    MessageIdentifier typed = {"OnTyped", nullptr, -1, nullptr, 0, "int"};
    MessageIdentifier otherType = {"OnTyped", nullptr, -1, nullptr, 0, "float"};
    MessageIdentifier upper = {"OnZebra", nullptr, -1, nullptr, 0, nullptr};
    MessageIdentifier lower = {"Onapple", nullptr, -1, nullptr, 0, nullptr};
    MessageIdentifier hidden = {"OnHidden", nullptr, -1, nullptr, 2, nullptr};
    MessageIdentifier* records[] = {&first, &otherOptions, &typed, &otherType, &upper, &lower, &hidden};

    MessageHandler local;
    LogCapture log;
    local.InitializeWithMessages(TypeManager::GetPtr(), TypeOf<Object>(), records, 7);

    Lines messages;
    for (const LogCapture::Callback& entry : log.callbacks)
        messages.push_back(entry.message);
    EXPECT_EQ(messages, (Lines{"There are conflicting options of the message: OnConflict",
                               "There are conflicting definitions of the message: OnTyped. The parameter of one "
                               "message has to be the same across all definitions of that message."}));
    EXPECT_EQ(local.GetMessageCount(), 4);
    EXPECT_EQ(local.GetMessage(first.messageID).options, 0);
    EXPECT_EQ(otherOptions.messageID, first.messageID);
    EXPECT_EQ(local.GetMessageParameterType(typed.messageID), Builtin("int"));
    // Byte-wise: upper-case letters sort before lower-case ones.
    EXPECT_EQ(upper.messageID, 2);
    EXPECT_EQ(lower.messageID, 3);
    EXPECT_EQ(hidden.messageID, -1);
}

// Answers kept aside from message numbers (a behaviour's supported messages) are good only while
// no handler numbers its messages again or forgets them.
TEST(MessageHandler, NumberingAndForgettingChangeTheGeneration)
{
    MessageIdentifier one = {"OnOne", nullptr, -1, nullptr, 0, nullptr};
    MessageIdentifier* records[] = {&one};
    MessageHandler local;
    uint32_t generation = MessageHandler::GetNumberingGeneration();
    local.InitializeWithMessages(TypeManager::GetPtr(), TypeOf<Object>(), records, 1);
    EXPECT_NE(MessageHandler::GetNumberingGeneration(), generation);
    generation = MessageHandler::GetNumberingGeneration();
    local.Cleanup();
    EXPECT_NE(MessageHandler::GetNumberingGeneration(), generation);
}
// A game object's mask is kept while nothing its components' answers depend on changes, and counted
// again after each such change: every step's mask is checked against the components asked afresh.
TEST_F(MessageHandlerTest, GameObjectMaskIsCountedAgainAfterEachChangeItDependsOn)
{
    GameObject* go = maker.MakeGameObject("Ship");
    RecordingComponent* watcher = maker.AddComponent<RecordingComponent>(go, "watcher");
    watcher->answersAsTransform = true;
    MessageHandler::NoteSupportChanged();
    RecordingComponent* extra = nullptr;
    auto askedAfresh = [&] {
        uint32_t mask = 0;
        for (int32_t i = 0; i < go->GetComponentCount(); ++i)
            mask |= go->GetComponentAtIndex(i).GetSupportedMessages();
        return mask;
    };
    // The game object's transform is a RecordingComponent too: both classes handle the message.
    auto switchHandlers = [&](bool on) {
        for (const RTTI* type : {TypeOf<RecordingComponent>(), TypeOf<TestTransform>()})
            handler.SetMessageCallbackEnabled(type->runtimeTypeIndex, kOnTransformChanged.messageID, on);
    };
    struct Step
    {
        const char* label;
        std::function<void()> change;
        uint32_t mask;
    };
    const Step steps[] = {
        {"nothing handles transform changes", [] {}, 0u},
        {"a handler registered and resolved",
         [&] {
             handler.RegisterMessageCallback(TypeOf<RecordingComponent>(), kOnTransformChanged, &RecordMessage,
                                             nullptr);
             handler.ResolveCallbacks();
         },
         8u},
        {"the handlers switched off", [&] { switchHandlers(false); }, 0u},
        {"and on again", [&] { switchHandlers(true); }, 8u},
        {"a component added",
         [&] {
             extra = maker.Make<RecordingComponent>();
             extra->supportedMessages = 4;
             go->AddComponentInternal(extra);
         },
         12u},
        {"a component's own answer changed",
         [&] {
             watcher->supportedMessages = 1;
             MessageHandler::NoteSupportChanged();
         },
         13u},
        {"a component removed", [&] { go->RemoveComponentAtIndex(go->GetComponentIndex(extra)); }, 9u},
        {"the messages forgotten", [&] { handler.Cleanup(); }, 1u},
        {"numbered again, no handler yet", [&] { handler.Initialize(TypeManager::GetPtr(), TypeOf<Object>()); }, 1u},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.label);
        step.change();
        go->UpdateSupportedMessages();
        EXPECT_EQ(go->GetSupportedMessages(), step.mask);
        EXPECT_EQ(go->GetSupportedMessages(), askedAfresh());

        // Asked again with nothing changed, the components are not asked.
        const int32_t questions = watcher->supportQuestions;
        go->UpdateSupportedMessages();
        go->UpdateSupportedMessages();
        EXPECT_EQ(watcher->supportQuestions, questions);
        EXPECT_EQ(go->GetSupportedMessages(), step.mask);
    }
}

// Everything a kept mask depends on changes the support generation.
TEST(MessageHandler, EveryHandlerChangeChangesTheSupportGeneration)
{
    MessageIdentifier one = {"OnOne", nullptr, -1, nullptr, 1, nullptr};
    MessageIdentifier* records[] = {&one};
    MessageHandler local;
    ObjectMaker maker;
    const uint32_t recording = TypeOf<RecordingComponent>()->runtimeTypeIndex;
    struct Case
    {
        const char* label;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"numbered", [&] { local.InitializeWithMessages(TypeManager::GetPtr(), TypeOf<Object>(), records, 1); }},
        {"a handler registered",
         [&] { local.RegisterMessageCallback(TypeOf<RecordingComponent>(), one, &RecordMessage, nullptr); }},
        {"a handler for all messages registered",
         [&] { local.RegisterAllMessagesCallback(TypeOf<PlainComponent>(), &RecordGeneric, &RefuseAll); }},
        {"resolved", [&] { local.ResolveCallbacks(); }},
        {"switched off", [&] { local.SetMessageCallbackEnabled(recording, one.messageID, false); }},
        {"switched on", [&] { local.SetMessageCallbackEnabled(recording, one.messageID, true); }},
        {"an object destroyed", [&] { Object::Destroy(maker.Make<PlainComponent>()); }},
        {"forgotten", [&] { local.Cleanup(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const uint64_t before = MessageHandler::GetSupportGeneration();
        c.change();
        EXPECT_NE(MessageHandler::GetSupportGeneration(), before);
    }
}
}
