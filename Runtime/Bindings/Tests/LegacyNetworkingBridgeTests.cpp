// The legacy networking's script bridge: calls by name on a game object's scripts (the [RPC]
// attribute, the walk over several scripts, arguments by parameter type), a script's own state
// through OnSerializeNetworkView, OnNetworkInstantiate, and [RPC] names reaching the peer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Bindings/NetworkScriptBridge.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/RPCArguments.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/LegacyNetworking.h"
#include "ScriptAPI/RPC.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Box.h"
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

namespace NetTest
{
template<class T>
using Arr = Ref<scriptrt::Array<T>>;

std::string Text(float v)
{
    char b[32];
    std::snprintf(b, sizeof(b), "%g", v);
    return b;
}

// Every array kind a call may carry, written out element by element.
class Battery : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Battery, QuellinEngine::CodeBehaviour);

public:
    void Salvo(Arr<int32_t> rounds, Arr<QuellinEngine::Vector3> targets, Arr<Ref<System::String>> names,
               Arr<bool> flags, Arr<uint8_t> bytes, Arr<QuellinEngine::NetworkViewID> ids,
               Arr<QuellinEngine::Quaternion> turns, Arr<float> ranges, Arr<QuellinEngine::NetworkPlayer> players,
               QuellinEngine::NetworkMessageInfo info)
    {
        std::string out = "Salvo";
        for (int32_t v : *rounds)
            out += " " + std::to_string(v);
        out += " |";
        for (const QuellinEngine::Vector3& v : *targets)
            out += " " + Text(v.x) + "," + Text(v.y) + "," + Text(v.z);
        out += " |";
        for (const Ref<System::String>& v : *names)
            out += " " + (v ? v->ToUTF8() : std::string("null"));
        out += " |";
        for (bool v : *flags)
            out += v ? " 1" : " 0";
        out += " |";
        for (uint8_t v : *bytes)
            out += " " + std::to_string(v);
        out += " |";
        for (const QuellinEngine::NetworkViewID& v : *ids)
            out +=
                " " + std::to_string(v.m_LevelPrefix) + "/" + std::to_string(v.m_ID) + "/" + std::to_string(v.m_Type);
        out += " |";
        for (const QuellinEngine::Quaternion& v : *turns)
            out += " " + Text(v.x) + "," + Text(v.y) + "," + Text(v.z) + "," + Text(v.w);
        out += " |";
        for (float v : *ranges)
            out += " " + Text(v);
        out += " |";
        for (const QuellinEngine::NetworkPlayer& v : *players)
            out += " " + std::to_string(v.index);
        out += " | from " + std::to_string(info.m_Sender.index);
        g_Log.push_back(out);
    }
    void Count(Arr<int32_t> values) { g_Log.push_back("Count " + std::to_string(values->get_Length())); }
    // Arrays of anything else cannot travel.
    void Odd(Arr<double>) { g_Log.push_back("Odd"); }
};
} // namespace NetTest

SCRIPT_REFLECT(NetTest::Battery, "NetTest", SCRIPT_METHOD(Salvo, SCRIPT_ATTR(QuellinEngine::RPC)),
               SCRIPT_METHOD(Count, SCRIPT_ATTR(QuellinEngine::RPC)),
               SCRIPT_METHOD(Odd, SCRIPT_ATTR(QuellinEngine::RPC)));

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

TEST(LegacyNetworkingBridge, ArraysArriveAsManagedArraysOfTheirElementClass)
{
    const NetworkScriptBridge* bridge = GetNetworkScriptBridge();
    ASSERT_NE(bridge, nullptr);
    GameObject& go = MakeGameObject("Battery");
    AddScript<NetTest::Battery>(go, "Battery");
    NetworkMessageInfo info;
    info.sender = 2;

    netkit::BitStream args;
    RPCArgumentWriter(args)
        .AddArray(std::vector<int32_t>{3, -1, 2147483647})
        .AddArray(std::vector<Vector3f>{Vector3f(1.5f, -2, 0.25f)})
        .AddArray(std::vector<std::string>{"alpha", "", "gamma"})
        .AddArray(std::vector<bool>{true, false, true})
        .AddArray(std::vector<uint8_t>{0, 255})
        .AddArray(std::vector<NetworkViewID>{NetworkViewID::Scene(1023), NetworkViewID::Allocated(16384)})
        .AddArray(std::vector<Quaternionf>{Quaternionf{0, 0.5f, 0, 0.75f}})
        .AddArray(std::vector<float>{})
        .AddPlayerArray({0, 4});
    NetTest::g_Log.clear();
    bridge->callRPCOnScripts(go, "Salvo", args, info);
    EXPECT_EQ(NetTest::g_Log,
              std::vector<std::string>{
                  "Salvo 3 -1 2147483647 | 1.5,-2,0.25 | alpha  gamma | 1 0 1 | 0 255 | 0/1023/1 0/16384/0 | "
                  "0,0.5,0,0.75 | | 0 4 | from 2"});

    // Counts that no stream could hold are refused before anything is made; a method whose
    // array element cannot travel fails the same way.
    struct Case
    {
        const char* what;
        const char* method;
        std::function<void(netkit::BitStream&)> write;
    };
    const Case cases[] = {
        {"negative count", "Count", [](netkit::BitStream& s) { s.Write(int32_t(-1)); }},
        {"count past the bits left", "Count",
         [](netkit::BitStream& s) {
             s.Write(int32_t(3));
             s.Write(int32_t(1));
             s.Write(int32_t(2));
         }},
        {"huge count", "Count", [](netkit::BitStream& s) { s.Write(int32_t(0x7fffffff)); }},
        {"no count at all", "Count", [](netkit::BitStream& s) { s.WriteBits(0, 12); }},
        {"element without a wire form", "Odd", [](netkit::BitStream& s) { s.Write(int32_t(0)); }},
    };
    for (const Case& c : cases)
    {
        netkit::BitStream bad;
        c.write(bad);
        NetTest::g_Log.clear();
        LogRecorder log;
        bridge->callRPCOnScripts(go, c.method, bad, info);
        EXPECT_TRUE(NetTest::g_Log.empty()) << c.what;
        EXPECT_EQ(log.Count(kLogTypeError, "the parameters didn't match the function declaration"), 1u) << c.what;
    }

    // The exact fit: the count's elements use up the stream.
    netkit::BitStream exact;
    RPCArgumentWriter(exact).AddArray(std::vector<int32_t>{7, 8});
    NetTest::g_Log.clear();
    bridge->callRPCOnScripts(go, "Count", exact, info);
    EXPECT_EQ(NetTest::g_Log, std::vector<std::string>{"Count 2"});
}

// What a script passes to NetworkView.RPC travels in the form the receiving script decodes.
TEST(LegacyNetworkingBridge, ScriptArgumentsTravelAsTheReceiverDecodesThem)
{
    using QuellinEngine::NetworkPlayer;
    using QuellinEngine::NetworkViewID;
    GameObject& go = MakeGameObject("Battery");
    AddScript<NetTest::Battery>(go, "Battery");
    auto rounds = scriptrt::Array<int32_t>::New(2);
    (*rounds)[0] = 5;
    (*rounds)[1] = -6;
    auto targets = scriptrt::Array<QuellinEngine::Vector3>::New(1);
    (*targets)[0] = QuellinEngine::Vector3{1, 2, 3};
    auto names = scriptrt::Array<Ref<System::String>>::New(1);
    (*names)[0] = "x"_s;
    auto ids = scriptrt::Array<NetworkViewID>::New(1);
    (*ids)[0] = NetworkViewID{2, 9, 1};
    auto players = scriptrt::Array<NetworkPlayer>::New(1);
    (*players)[0] = NetworkPlayer{3};
    auto bytes = scriptrt::Array<uint8_t>::New(1);
    (*bytes)[0] = 200;
    auto args = scriptrt::Array<Ref<System::Object>>::New(9);
    (*args)[0] = rounds;
    (*args)[1] = targets;
    (*args)[2] = names;
    (*args)[3] = scriptrt::Array<bool>::New(0);
    (*args)[4] = bytes;
    (*args)[5] = ids;
    (*args)[6] = scriptrt::Array<QuellinEngine::Quaternion>::New(0);
    (*args)[7] = scriptrt::Array<float>::New(0);
    (*args)[8] = players;
    netkit::BitStream stream;
    std::string error;
    ASSERT_TRUE(WriteScriptRPCArguments(Engine(args.get()), stream, error)) << error;
    NetworkMessageInfo info;
    info.sender = 1;
    NetTest::g_Log.clear();
    GetNetworkScriptBridge()->callRPCOnScripts(go, "Salvo", stream, info);
    EXPECT_EQ(NetTest::g_Log, std::vector<std::string>{"Salvo 5 -6 | 1,2,3 | x | | 200 | 2/9/1 | | | 3 | from 1"});

    // Scalars, boxed.
    auto scalars = scriptrt::Array<Ref<System::Object>>::New(5);
    (*scalars)[0] = scriptrt::Box(true);
    (*scalars)[1] = scriptrt::Box(int32_t(7));
    (*scalars)[2] = scriptrt::Box(0.5f);
    (*scalars)[3] = "ahoy"_s;
    (*scalars)[4] = scriptrt::Box(QuellinEngine::Vector3{4, 5, 6});
    netkit::BitStream written;
    ASSERT_TRUE(WriteScriptRPCArguments(Engine(scalars.get()), written, error)) << error;
    netkit::BitStream expected;
    RPCArgumentWriter(expected).Add(true).Add(int32_t(7)).Add(0.5f).Add("ahoy").Add(Vector3f(4, 5, 6));
    EXPECT_EQ(written.Bytes(), expected.Bytes());
    EXPECT_EQ(written.BitCount(), expected.BitCount());

    // What cannot travel is refused whole, naming the argument.
    struct Case
    {
        const char* what;
        Ref<System::Object> value;
        const char* error;
    };
    const Case cases[] = {
        {"null", nullptr, "argument 1 is null"},
        {"a double", scriptrt::Box(1.5), "argument 1 of type Double cannot travel"},
        {"a lone byte", scriptrt::Box(uint8_t(1)), "argument 1 of type Byte cannot travel"},
        {"an array of doubles", scriptrt::Array<double>::New(1), "cannot travel"},
        {"a text past the limit", System::String::FromUTF8(std::string(StatePacker::kTextLimit, 'a')), "longer than"},
    };
    for (const Case& c : cases)
    {
        auto one = scriptrt::Array<Ref<System::Object>>::New(1);
        (*one)[0] = c.value;
        netkit::BitStream refused;
        error.clear();
        EXPECT_FALSE(WriteScriptRPCArguments(Engine(one.get()), refused, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
    // No arguments at all: nothing written.
    netkit::BitStream none;
    EXPECT_TRUE(WriteScriptRPCArguments(nullptr, none, error));
    EXPECT_EQ(none.BitCount(), 0u);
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
