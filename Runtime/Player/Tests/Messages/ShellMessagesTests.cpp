// Messages from native plug-ins: queued from any thread, delivered by the next frame to the
// scripts of the named game object.
#include "Runtime/Player/ShellMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QE = QuellinEngine;
using scriptrt::Ref;

namespace Mail
{
std::vector<std::string>& Received()
{
    static std::vector<std::string> received;
    return received;
}

std::string Describe(ScriptingObjectPtr value)
{
    if (value == nullptr)
        return "null";
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    const std::string name = ScriptingClassGetName(klass);
    if (name == "Int32")
        return "int " + std::to_string(*static_cast<int32_t*>(ScriptingObjectUnbox(value)));
    if (name == "Single")
        return "float " + std::to_string(*static_cast<float*>(ScriptingObjectUnbox(value)));
    if (name == "String")
        return "'" + std::string(ScriptingStringToEngineString(value).c_str()) + "'";
    std::string text = "[";
    const int64_t length = ScriptingArrayLength(value);
    for (int64_t i = 0; i < length; ++i)
    {
        auto* slot = static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(value, i, sizeof(ScriptingObjectPtr)));
        text += (i > 0 ? " " : "") + Describe(ScriptingSlotLoad(slot));
    }
    return text + "]";
}

class Mailbox : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Mailbox, QE::CodeBehaviour);

public:
    void OnMail(Ref<System::Object> value)
    {
        Received().push_back(get_name()->ToUTF8() + " " +
                             Describe(reinterpret_cast<ScriptingObjectPtr>(value.object())));
    }
    // A message without an argument (an unknown type) calls a method without parameters.
    void Ping() { Received().push_back(get_name()->ToUTF8() + " ping"); }
    // Sends on while being delivered: the new message comes in the same pass.
    void Relay(Ref<System::Object> value)
    {
        Received().push_back("relay");
        ShellSendMessage(get_name()->ToUTF8().c_str(), "OnMail", "relayed");
    }
    // Delivers from inside a delivery: the inner call leaves the message to the outer pass.
    void Nested(Ref<System::Object>)
    {
        ShellSendMessage(get_name()->ToUTF8().c_str(), "OnMail", "inner");
        DeliverQueuedMessages();
        Received().push_back("nested");
    }
    // Waits for a thread that itself sends: delivery must not hold the queue meanwhile.
    void AwaitSender(Ref<System::Object>)
    {
        std::thread sender([] { ShellSendMessage("box", "OnMail", "from the waited thread"); });
        sender.join();
        Received().push_back("joined");
    }
};
} // namespace Mail

SCRIPT_REFLECT(Mail::Mailbox, "Mail", SCRIPT_METHOD(OnMail), SCRIPT_METHOD(Ping), SCRIPT_METHOD(Relay),
               SCRIPT_METHOD(AwaitSender));

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    return options;
}
const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

// Console text printed while alive, kept from standard output.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        Text().clear();
        SetPrintfRedirect(&Capture);
    }
    ~ConsoleCapture() { SetPrintfRedirect(nullptr); }
    static std::string& Text()
    {
        static std::string text;
        return text;
    }

private:
    static bool Capture(LogType, const char* format, va_list args)
    {
        char buffer[1024];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        Text() += buffer;
        return false;
    }
};

class ShellMessages : public testing::Test
{
protected:
    void SetUp() override
    {
        DeliverQueuedMessages(); // nothing left from elsewhere
        Mail::Received().clear();
    }
    void TearDown() override
    {
        for (int32_t id : objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object, false);
    }
    GameObject& MakeMailbox(const char* name)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        objects.push_back(gameObject->GetInstanceID());
        AddComponentFromScript(*gameObject, ScriptingClassGetTypeObject(Mail::Mailbox::Class()));
        return *gameObject;
    }
    std::vector<int32_t> objects;
};
} // namespace

TEST_F(ShellMessages, ThreadMessagesArriveInTheNextDeliveryInSendingOrder)
{
    MakeMailbox("box");
    std::thread plugin([] {
        for (int i = 0; i < 3; ++i)
            ShellSendMessage("box", "OnMail", ("text " + std::to_string(i)).c_str());
    });
    plugin.join();
    EXPECT_TRUE(Mail::Received().empty());
    EXPECT_EQ(QueuedMessageCount(), 3u);
    DeliverQueuedMessages();
    EXPECT_EQ(Mail::Received(), (std::vector<std::string>{"box 'text 0'", "box 'text 1'", "box 'text 2'"}));
    EXPECT_EQ(QueuedMessageCount(), 0u);
}

TEST_F(ShellMessages, MessagesQueuedDuringDeliveryArriveInTheSamePassAndWaitingOnASenderDoesNotDeadlock)
{
    MakeMailbox("box");
    ShellSendMessage("box", "Relay", "");
    ShellSendMessage("box", "AwaitSender", "");
    DeliverQueuedMessages();
    EXPECT_EQ(Mail::Received(),
              (std::vector<std::string>{"relay", "joined", "box 'relayed'", "box 'from the waited thread'"}));
}

TEST_F(ShellMessages, MissingObjectsAndReceiversPrintTheirLines)
{
    MakeMailbox("box");
    ConsoleCapture console;
    ShellSendMessage("nobody", "OnMail", "x");
    ShellSendMessage("box", "NoSuchMethod", "x");
    ShellSendMessage(nullptr, nullptr, nullptr); // empty names: looked up as empty, never a crash
    DeliverQueuedMessages();
    EXPECT_EQ(ConsoleCapture::Text(), "SendMessage: object nobody not found!\n"
                                      "SendMessage: object box does not have receiver for function NoSuchMethod!\n"
                                      "SendMessage: object  not found!\n");
    EXPECT_TRUE(Mail::Received().empty());
}

TEST_F(ShellMessages, ArgumentsConvertByTypeAndNestingStopsAtTheTenthLevel)
{
    MakeMailbox("box");
    auto number = [](int32_t value) {
        SendMessageValue v;
        v.type = SendMessageValue::kInteger;
        v.intValue = value;
        return v;
    };
    SendMessageValue real;
    real.type = SendMessageValue::kFloat;
    real.floatValue = 2.5f;
    SendMessageValue unknown;
    unknown.type = 9;
    SendMessageValue flat;
    flat.type = SendMessageValue::kArray;
    flat.arrayValue = {number(1), real, unknown};
    // Eleven array levels around a number: the eleventh level is null.
    SendMessageValue nested = number(7);
    for (int level = 0; level < 11; ++level)
    {
        SendMessageValue outer;
        outer.type = SendMessageValue::kArray;
        outer.arrayValue = {nested};
        nested = outer;
    }
    for (const SendMessageValue& value : {number(-4), real, flat, nested})
        ShellSendMessageValue("box", "OnMail", value);
    ShellSendMessageValue("box", "Ping", unknown);
    DeliverQueuedMessages();
    EXPECT_EQ(Mail::Received(),
              (std::vector<std::string>{"box int -4", "box float 2.500000", "box [int 1 float 2.500000 null]",
                                        "box [[[[[[[[[[null]]]]]]]]]]", "box ping"}));
}

TEST_F(ShellMessages, EightSendingThreadsWhileTheMainThreadDelivers)
{
    MakeMailbox("box");
    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t)
        senders.emplace_back([t, &go] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 200; ++i)
                ShellSendMessage(i % 2 == 0 ? "box" : nullptr, "OnMail", t % 3 == 0 ? nullptr : "m");
        });
    go.store(true);
    ConsoleCapture console; // the nameless half is not found
    for (int round = 0; round < 50; ++round)
        DeliverQueuedMessages();
    for (std::thread& sender : senders)
        sender.join();
    DeliverQueuedMessages();
    EXPECT_EQ(Mail::Received().size(), 8u * 100u);
}

TEST(ShellMessagesPhase, ThePlayerLoopDeliversThemInItsQueuedMessagesPhase)
{
    PlayerLoopCallback* saved[kPlayerLoopEntryCount];
    for (int i = 0; i < kPlayerLoopEntryCount; ++i)
        saved[i] = PlayerLoopCallbacks[i];
    ClearPlayerLoopCallbacks();
    InstallPlayerLoopCallbacks();
    EXPECT_EQ(PlayerLoopCallbacks[75], &DeliverQueuedMessages);
    for (int i = 0; i < kPlayerLoopEntryCount; ++i)
        PlayerLoopCallbacks[i] = saved[i];
}
