// End to end with real scripts: this test program runs a server and starts a copy of itself as
// the client over 127.0.0.1. Both hold one scene view with a script whose [RPC] methods take
// arrays. The server makes a kept call before the client joins and another after; the client's
// script answers each with a call of its own back to the server through the script API
// (NetworkView.Find and NetworkView.RPC), arrays again. Every wait is
// bounded (20 s); the run takes well under a second.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Kits/NetworkingKit/Types.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/RPCArguments.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/LegacyNetworking.h"
#include "ScriptAPI/RPC.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/StoredRecords.h"
#include "scriptrt/Array.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace fs = std::filesystem;
using scriptrt::Ref;

namespace NetLoop
{
std::vector<std::string> g_Heard;
bool g_Done = false;

template<class T>
using Arr = Ref<scriptrt::Array<T>>;

class Gunnery : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Gunnery, QuellinEngine::CodeBehaviour);

public:
    // On the client: the server's orders; each is answered to the server with the sum and names.
    void Order(Arr<int32_t> rounds, Arr<Ref<System::String>> names, Arr<QuellinEngine::Vector3> aims,
               Arr<QuellinEngine::NetworkViewID> ids, QuellinEngine::NetworkMessageInfo info)
    {
        int32_t sum = 0;
        std::string line = "Order from " + std::to_string(info.m_Sender.index) + ":";
        for (int32_t r : *rounds)
        {
            sum += r;
            line += " " + std::to_string(r);
        }
        std::vector<std::string> echoed;
        for (const Ref<System::String>& n : *names)
        {
            echoed.push_back(n ? n->ToUTF8() : std::string("null"));
            line += " " + echoed.back();
        }
        for (const QuellinEngine::Vector3& a : *aims)
            line += " (" + std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(a.z) + ")";
        for (const QuellinEngine::NetworkViewID& id : *ids)
            line += " id" + std::to_string(id.m_ID) + "/" + std::to_string(id.m_Type);
        g_Heard.push_back(line);
        // The answer goes back through the script API: the view found by the call's own
        // identifier, the arguments boxed values and arrays.
        Ref<QuellinEngine::NetworkView> view = QuellinEngine::NetworkView::Find(info.m_ViewID);
        if (view == nullptr)
            return;
        auto texts = scriptrt::Array<Ref<System::String>>::New(static_cast<int64_t>(echoed.size()));
        for (size_t i = 0; i < echoed.size(); ++i)
            (*texts)[static_cast<int64_t>(i)] = System::String::FromUTF8(echoed[i]);
        auto flags = scriptrt::Array<bool>::New(2);
        (*flags)[0] = sum > 10;
        (*flags)[1] = true;
        auto args = scriptrt::Array<Ref<System::Object>>::New(3);
        (*args)[0] = scriptrt::Box(sum);
        (*args)[1] = texts;
        (*args)[2] = flags;
        view->RPC("Report"_s, QuellinEngine::RPCMode::Server, args);
    }
    // On the server: the client's answers.
    void Report(int32_t sum, Arr<Ref<System::String>> names, Arr<bool> flags, QuellinEngine::NetworkMessageInfo info)
    {
        std::string line = "Report from " + std::to_string(info.m_Sender.index) + ": " + std::to_string(sum);
        for (const Ref<System::String>& n : *names)
            line += " " + (n ? n->ToUTF8() : std::string("null"));
        for (bool f : *flags)
            line += f ? " yes" : " no";
        g_Heard.push_back(line);
    }
    void Done() { g_Done = true; }
};
} // namespace NetLoop

SCRIPT_REFLECT(NetLoop::Gunnery, "NetLoop", SCRIPT_METHOD(Order, SCRIPT_ATTR(QuellinEngine::RPC)),
               SCRIPT_METHOD(Report, SCRIPT_ATTR(QuellinEngine::RPC)),
               SCRIPT_METHOD(Done, SCRIPT_ATTR(QuellinEngine::RPC)));

namespace
{
constexpr uint64_t kDeadlineMs = 20000;

struct Side
{
    Side() : net(NewObject<NetworkManager>())
    {
        net->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, net);
        net->SetMessageSink([this](const MessageIdentifier& m, bool, int32_t) { messages.push_back(m.name); });
        NetLoop::g_Heard.clear();
        NetLoop::g_Done = false;
    }
    ~Side()
    {
        net->Disconnect(0, true);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        DestroyObjectCheckedDelayed(net, false);
    }
    // The scene both sides share: one scene view whose game object carries the script.
    void BuildScene()
    {
        GameObject& go = MakeGameObject("Battery");
        view = static_cast<NetworkView*>(AddComponentByClassName(go, "NetworkView", nullptr));
        ASSERT_NE(view, nullptr);
        view->SetViewID(NetworkViewID::Scene(1));
        view->SetStateSynchronization(NetworkView::kSyncOff);
        ScriptingClassPtr klass = FindScriptingClass("Assembly-CSharp.dll", "NetLoop", "Gunnery");
        ASSERT_NE(klass, nullptr);
        AddComponentFromScript(go, ScriptingClassGetTypeObject(klass));
    }
    bool Saw(const char* name) const
    {
        for (const std::string& m : messages)
            if (m == name)
                return true;
        return false;
    }
    NetworkManager* net;
    NetworkView* view = nullptr;
    std::vector<std::string> messages;
};

netkit::BitStream OrderArguments(int32_t first)
{
    netkit::BitStream args;
    RPCArgumentWriter(args)
        .AddArray(std::vector<int32_t>{first, first + 1, first + 2})
        .AddArray(std::vector<std::string>{"bow", "stern"})
        .AddArray(std::vector<Vector3f>{Vector3f(1, 2, 3), Vector3f(-0.5f, 0, 4)})
        .AddArray(std::vector<NetworkViewID>{NetworkViewID::Scene(1), NetworkViewID::Allocated(2000)});
    return args;
}
} // namespace

// The client's half: runs only as the child the server test starts.
TEST(LegacyNetworkLoopback, ScriptArraysClientRole)
{
    const char* port = std::getenv("QUELLIN_LEGACYNET_ARRAYS_PORT");
    const char* result = std::getenv("QUELLIN_LEGACYNET_ARRAYS_RESULT");
    if (port == nullptr || result == nullptr)
        GTEST_SKIP() << "runs as the client of LegacyNetworkLoopback.ScriptCallsCarryArraysBothWays";
    Side side;
    ASSERT_EQ(side.net->Connect("127.0.0.1", static_cast<uint16_t>(std::atoi(port)), "", "127.0.0.1"), 0);
    side.BuildScene();
    const uint64_t end = netkit::TimeMs() + kDeadlineMs;
    while (!NetLoop::g_Done && netkit::TimeMs() < end)
    {
        side.net->NetworkUpdate();
        netkit::Sleep(1);
    }
    ASSERT_TRUE(NetLoop::g_Done);
    {
        std::ofstream out(std::string(result) + ".partial");
        for (const std::string& line : NetLoop::g_Heard)
            out << line << "\n";
    }
    std::rename((std::string(result) + ".partial").c_str(), result);
    // The last answers reach the server before the connection closes.
    const uint64_t flush = netkit::TimeMs() + 100;
    while (netkit::TimeMs() < flush)
    {
        side.net->NetworkUpdate();
        netkit::Sleep(1);
    }
    side.net->Disconnect(200, true);
}

TEST(LegacyNetworkLoopback, ScriptCallsCarryArraysBothWays)
{
    const fs::path folder =
        fs::path(testing::TempDir()) / (std::string("legacynet-arrays") + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path resultFile = folder / "client.txt";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);

    Side side;
    NetworkManager& net = *side.net;
    ASSERT_EQ(net.InitializeServer(4, 0, false, "127.0.0.1"), 0);
    side.BuildScene();
    // Kept for the late joiner: the others, buffered.
    ASSERT_TRUE(side.view->RPC("Order", 5, 0, OrderArguments(1)));
    const std::string port = std::to_string(net.GetLocalPort());
    const std::string resultText = resultFile.string();

    bool played = false;
    const int status = RunChildProgram(
        {self, "--gtest_filter=LegacyNetworkLoopback.ScriptArraysClientRole"}, folder / "output.txt", folder / "home",
        [&] {
            setenv("QUELLIN_LEGACYNET_ARRAYS_PORT", port.c_str(), 1);
            setenv("QUELLIN_LEGACYNET_ARRAYS_RESULT", resultText.c_str(), 1);
        },
        [&](pid_t child) {
            const uint64_t end = netkit::TimeMs() + kDeadlineMs;
            auto pump = [&](auto until) {
                while (!until() && netkit::TimeMs() < end)
                {
                    net.NetworkUpdate();
                    netkit::Sleep(1);
                }
                return until();
            };
            if (!pump([&] { return side.Saw("OnPlayerConnected"); }))
            {
                kill(child, SIGTERM);
                return;
            }
            side.view->RPC("Order", 1, 0, OrderArguments(10));
            pump([&] { return NetLoop::g_Heard.size() >= 2; });
            netkit::BitStream none;
            side.view->RPC("Done", 1, 0, none);
            pump([&] { return side.Saw("OnPlayerDisconnected"); });
            played = true;
        });
    const std::string output = ReadWholeFile(folder / "output.txt");
    ASSERT_TRUE(played) << output;
    EXPECT_EQ(status, 0) << output;
    const std::vector<std::string> orders = SplitLines(ReadWholeFile(resultFile));
    const std::vector<std::string> expectedOrders = {
        "Order from 0: 1 2 3 bow stern (1.000000 2.000000 3.000000) (-0.500000 0.000000 4.000000) id1/1 id2000/0",
        "Order from 0: 10 11 12 bow stern (1.000000 2.000000 3.000000) (-0.500000 0.000000 4.000000) id1/1 id2000/0",
    };
    EXPECT_EQ(orders, expectedOrders) << output;
    const std::vector<std::string> reports = {"Report from 1: 6 bow stern no yes",
                                              "Report from 1: 33 bow stern yes yes"};
    EXPECT_EQ(NetLoop::g_Heard, reports) << output;
    if (!HasFailure())
        fs::remove_all(folder);
}
