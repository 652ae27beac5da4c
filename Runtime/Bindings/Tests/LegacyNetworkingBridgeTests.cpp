// The legacy networking's script bridge: calls by name on a game object's scripts (the [RPC]
// attribute, the walk over several scripts, arguments by parameter type), a script's own state
// through OnSerializeNetworkView, OnNetworkInstantiate, and [RPC] names reaching the peer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/LegacyNetworking.h"
#include "ScriptAPI/RPC.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Reflect.h"

using scriptrt::Ref;

namespace NetTest
{
std::vector<std::string> g_Log;

class Radio : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Radio, QuellinEngine::CodeBehaviour);

public:
    int32_t counter;
    void Hail(int32_t n, Ref<System::String> text, QuellinEngine::NetworkMessageInfo info)
    {
        g_Log.push_back("Radio.Hail " + std::to_string(n) + " " + (text ? text->ToUTF8() : "null") + " " +
                        std::to_string(info.m_Sender.index));
    }
    void Chatter(int32_t) { g_Log.push_back("Radio.Chatter"); }
    // A call that runs on: its first step at once, the rest in later frames.
    Ref<System::Collections::IEnumerator> Signal(int32_t n)
    {
        g_Log.push_back("Radio.Signal " + std::to_string(n));
        co_yield nullptr;
        g_Log.push_back("Radio.Signal later");
    }
    void OnSerializeNetworkView(Ref<QuellinEngine::BitStream> stream, QuellinEngine::NetworkMessageInfo)
    {
        stream->Serialize(counter);
    }
    void OnNetworkInstantiate(QuellinEngine::NetworkMessageInfo info)
    {
        g_Log.push_back("Radio.OnNetworkInstantiate " + std::to_string(info.m_Sender.index));
    }
};

class Backup : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Backup, QuellinEngine::CodeBehaviour);

public:
    void Hail(int32_t n, Ref<System::String>, QuellinEngine::NetworkMessageInfo)
    {
        g_Log.push_back("Backup.Hail " + std::to_string(n));
    }
};
} // namespace NetTest

SCRIPT_REFLECT(NetTest::Radio, "NetTest", SCRIPT_FIELD(counter), SCRIPT_METHOD(Hail, SCRIPT_ATTR(QuellinEngine::RPC)),
               SCRIPT_METHOD(Chatter), SCRIPT_METHOD(Signal, SCRIPT_ATTR(QuellinEngine::RPC)),
               SCRIPT_METHOD(OnSerializeNetworkView), SCRIPT_METHOD(OnNetworkInstantiate));
SCRIPT_REFLECT(NetTest::Backup, "NetTest", SCRIPT_METHOD(Hail, SCRIPT_ATTR(QuellinEngine::RPC)));

namespace
{
template<class T>
T& AddScript(GameObject& go, const char* name)
{
    ScriptingClassPtr klass = FindScriptingClass("Assembly-CSharp.dll", "NetTest", name);
    EXPECT_NE(klass, nullptr) << name;
    ScriptingObjectPtr managed = AddComponentFromScript(go, ScriptingClassGetTypeObject(klass));
    return *reinterpret_cast<T*>(managed);
}

netkit::BitStream Arguments(int n, const std::string& text)
{
    netkit::BitStream s;
    StatePacker packer(s, nullptr, nullptr, 0, false);
    packer.Serialize(n);
    std::string t = text;
    packer.Serialize(t);
    return s;
}

TEST(LegacyNetworkingBridge, CallsTheFirstScriptWithTheRPCAttribute)
{
    const NetworkScriptBridge* bridge = GetNetworkScriptBridge();
    ASSERT_NE(bridge, nullptr);
    GameObject& go = MakeGameObject("Ship");
    AddScript<NetTest::Radio>(go, "Radio");
    AddScript<NetTest::Backup>(go, "Backup");
    NetTest::g_Log.clear();
    NetworkMessageInfo info;
    info.sender = 3;
    netkit::BitStream args = Arguments(7, "ahoy");
    bridge->callRPCOnScripts(go, "Hail", args, info);
    EXPECT_EQ(NetTest::g_Log, std::vector<std::string>{"Radio.Hail 7 ahoy 3"}) << "the second script is not tried";

    struct Case
    {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"Chatter", "does not have the RPC attribute"},
        {"Missing", "does not exist in any script attached to'Ship'"},
    };
    for (const Case& c : cases)
    {
        NetTest::g_Log.clear();
        LogRecorder log;
        netkit::BitStream again = Arguments(1, "x");
        bridge->callRPCOnScripts(go, c.name, again, info);
        EXPECT_TRUE(NetTest::g_Log.empty()) << c.name;
        EXPECT_EQ(log.Count(kLogTypeError, c.error), 1u) << c.name;
    }

    // A call returning an enumerator starts as the script's coroutine (its body would not run at all
    // if the enumerator were dropped).
    NetTest::g_Log.clear();
    {
        netkit::BitStream signal;
        StatePacker packer(signal, nullptr, nullptr, 0, false);
        int n = 4;
        packer.Serialize(n);
        bridge->callRPCOnScripts(go, "Signal", signal, info);
    }
    EXPECT_EQ(NetTest::g_Log, std::vector<std::string>{"Radio.Signal 4"});

    // A stream that ends before the first argument fits no script: both are tried and both fail.
    NetTest::g_Log.clear();
    LogRecorder log;
    netkit::BitStream empty;
    bridge->callRPCOnScripts(go, "Hail", empty, info);
    EXPECT_TRUE(NetTest::g_Log.empty());
    EXPECT_EQ(log.Count(kLogTypeError, "the parameters didn't match the function declaration"), 2u);
}

TEST(LegacyNetworkingBridge, ScriptsPackTheirOwnStateAndHearOfTheirInstantiation)
{
    const NetworkScriptBridge* bridge = GetNetworkScriptBridge();
    ASSERT_NE(bridge, nullptr);
    GameObject& go = MakeGameObject("Log");
    NetTest::Radio& radio = AddScript<NetTest::Radio>(go, "Radio");
    Component* component = static_cast<Component*>(ScriptingObjectGetCachedPtr(Engine(&radio)));
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(bridge->isScript(*component));
    radio.counter = 41;
    netkit::BitStream bits;
    NetworkMessageInfo info;
    {
        StatePacker writer(bits, nullptr, nullptr, 0, false);
        EXPECT_TRUE(bridge->serializeScriptState(*component, writer, info));
        EXPECT_TRUE(writer.HasChanged());
    }
    radio.counter = 0;
    {
        StatePacker reader(bits, nullptr, nullptr, 0, true);
        bridge->serializeScriptState(*component, reader, info);
    }
    EXPECT_EQ(radio.counter, 41);

    NetTest::g_Log.clear();
    info.sender = 0;
    bridge->callOnNetworkInstantiate(go, info);
    EXPECT_EQ(NetTest::g_Log, std::vector<std::string>{"Radio.OnNetworkInstantiate 0"});
}

TEST(LegacyNetworkingBridge, RPCNamesReachEveryNetworkManagersPeer)
{
    GameObject& go = MakeGameObject("Caller");
    AddScript<NetTest::Radio>(go, "Radio"); // builds the class's cache
    NetworkManager* net = static_cast<NetworkManager*>(
        Object::Produce(TypeOf<NetworkManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_TRUE(net->GetPeer().IsRegistered("Hail"));
    EXPECT_FALSE(net->GetPeer().IsRegistered("Chatter")) << "no RPC attribute";
    Object::Destroy(net);
}
} // namespace
