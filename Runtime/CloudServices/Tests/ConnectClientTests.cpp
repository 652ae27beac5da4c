#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/CloudServices/QuellinConnectClient.h"
#include "Runtime/CloudServices/QuellinConnectSettings.h"
#include "Runtime/CloudServices/Tests/ConnectTestSupport.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

using namespace QuellinEngine::Connect;
using namespace connecttest;

namespace
{
// A client whose state handlers only record the state they were asked for.
class StateTableClient : public BaseQuellinConnectClient
{
public:
    QuellinEngine::CloudWebService::CloudServiceHandler* CreateServiceHandler() override { return nullptr; }
    void EnterInitialized() override { SetState(kConnectInitialized); }
    void EnterStarted() override { SetState(kConnectStarted); }
    void EnterRunning() override { SetState(kConnectRunning); }
    void EnterPaused() override { SetState(kConnectPaused); }
    void EnterStopped() override { SetState(kConnectStopped); }
    void Force(ConnectState next) { SetState(next); }
};

const char* StateName(int32_t state)
{
    static const char* const names[] = {"None", "Initialized", "Started", "Running", "Paused", "Stopped"};
    return state >= 0 && state <= 5 ? names[state] : "?";
}

class QuellinConnectClientTest : public ConnectTest
{
protected:
    void SetUp() override
    {
        ConnectTest::SetUp();
        MakeManagers();
    }
    QuellinConnectClient& Client() { return GetQuellinConnectClient(); }
};
} // namespace

TEST(BaseQuellinConnectClient, TheStateTableMapsEveryRequest)
{
    constexpr int32_t R = -1; // refused
    const struct
    {
        ConnectState from;
        bool configEnabled;
        bool configReceived;
        bool sessionChanged;
        int32_t results[6]; // for requests None, Initialized, Started, Running, Paused, Stopped
    } cases[] = {
        {kConnectNone, true, false, false, {R, kConnectInitialized, R, R, R, R}},
        {kConnectStopped, true, false, false, {R, kConnectInitialized, R, R, R, R}},
        {kConnectInitialized, true, false, false, {R, R, kConnectStarted, kConnectStarted, R, kConnectStopped}},
        {kConnectStarted,
         true,
         false,
         false,
         {R, kConnectInitialized, R, kConnectRunning, kConnectPaused, kConnectStopped}},
        {kConnectStarted,
         false,
         false,
         false,
         {R, kConnectInitialized, R, kConnectPaused, kConnectPaused, kConnectStopped}},
        {kConnectRunning,
         true,
         true,
         false,
         {R, kConnectInitialized, kConnectStarted, R, kConnectPaused, kConnectStopped}},
        {kConnectPaused,
         true,
         true,
         false,
         {R, kConnectInitialized, kConnectStarted, kConnectRunning, R, kConnectStopped}},
        {kConnectPaused,
         true,
         false,
         false,
         {R, kConnectInitialized, kConnectStarted, kConnectStarted, R, kConnectStopped}},
        {kConnectPaused,
         true,
         true,
         true,
         {R, kConnectInitialized, kConnectStarted, kConnectStarted, R, kConnectStopped}},
    };
    for (const auto& entry : cases)
        for (int32_t request = 0; request < 6; ++request)
        {
            StateTableClient client;
            client.Force(entry.from);
            client.configEnabled = entry.configEnabled;
            client.configReceived = entry.configReceived;
            client.sessionChanged = entry.sessionChanged;
            const bool accepted = client.RequestStateChange(static_cast<ConnectState>(request));
            const int32_t expected = entry.results[request];
            EXPECT_EQ(accepted, expected != R) << StateName(entry.from) << " -> " << StateName(request);
            EXPECT_EQ(client.GetState(), expected != R ? expected : entry.from)
                << StateName(entry.from) << " -> " << StateName(request);
            EXPECT_FALSE(client.inTransition);
        }
    // A request during a transition is dropped.
    StateTableClient busy;
    busy.inTransition = true;
    EXPECT_FALSE(busy.RequestStateChange(kConnectInitialized));
    EXPECT_EQ(busy.GetState(), kConnectNone);
}

TEST(CommonHeader, KeysInTheServicesOrderWithTheOptionalOnesLast)
{
    CommonHeader header;
    header.appId = "local.abc";
    header.userId = "u1";
    header.sessionId = 12345678901234ull;
    header.sdkVersion = "u5.5.0p2";
    header.platform = "iPhonePlayer";
    header.platformId = 8;
    EXPECT_EQ(header.ToJson(), "{\"appid\":\"local.abc\",\"userid\":\"u1\",\"sessionid\":12345678901234,"
                               "\"platform\":\"iPhonePlayer\",\"platformid\":8,\"sdk_ver\":\"u5.5.0p2\"}");
    header.debugDevice = true;
    header.localProjectId = "abc";
    header.deviceId = "dev";
    EXPECT_EQ(header.ToJson(), "{\"appid\":\"local.abc\",\"userid\":\"u1\",\"sessionid\":12345678901234,"
                               "\"platform\":\"iPhonePlayer\",\"platformid\":8,\"sdk_ver\":\"u5.5.0p2\","
                               "\"debug_device\":true,\"localprojectid\":\"abc\",\"deviceid\":\"dev\"}");
}

TEST_F(QuellinConnectClientTest, AppRunningNeedsAWholeSecondAndCarriesExactlyItsMembers)
{
    const struct
    {
        uint64_t elapsedMs;
        std::string duration; // empty: no event
    } cases[] = {{999, ""}, {1000, "1"}, {1999, "1"}, {61500, "61"}};
    for (const auto& entry : cases)
    {
        DestroyQuellinConnectClient();
        QuellinConnectClient& client = Client();
        client.elapsedMs = entry.elapsedMs;
        client.SendAppRunningEvent();
        const std::vector<std::string> texts = PendingTexts();
        if (entry.duration.empty())
        {
            EXPECT_TRUE(texts.empty()) << entry.elapsedMs;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << entry.elapsedMs;
        EXPECT_EQ(TypeOf(texts[0]), "appRunning");
        EXPECT_EQ(MemberOf(texts[0], "duration"), entry.duration);
        EXPECT_EQ(MemberNames(texts[0]), (std::vector<std::string>{"ts", "duration", "local_time_offset"}));
        EXPECT_EQ(MemberOf(texts[0], "local_time_offset"), std::to_string(GetLocalTimeOffsetMs()));
    }
}

TEST_F(QuellinConnectClientTest, TheFirstRunInstallsThenLaterRunsReportOnlyChanges)
{
    // Each step: what the device reports, whether the app was installed before, and the events
    // the device check sends (after "appStart" / "appInstall", which running the client adds).
    struct Step
    {
        const char* label;
        const char* appVersion;
        const char* storedEngine; // the engine version the values remember before the step
        std::vector<std::string> events;
        const char* updateApp;
        const char* updateEngine;
    };
    const Step steps[] = {
        {"unchanged device", "1.0", nullptr, {}, "", ""},
        {"new application", "1.1", nullptr, {"appUpdate", "deviceInfo"}, "1.1", ""},
        {"new engine", "1.1", "5.4.0f1", {"appUpdate", "deviceInfo"}, "", "5.5.0p2"},
    };
    QuellinConnectClient& client = Client();
    // The first run: no values stored.
    client.CheckDeviceInfo(false);
    // A copy: each later step destroys the client that held the values.
    PersistentValues values = client.GetPersistentValues();
    ASSERT_EQ(PendingTypes(), (std::vector<std::string>{"deviceInfo"}));
    const std::string first = PendingTexts()[0];
    EXPECT_EQ(MemberOf(first, "device_info_hash"), std::to_string(ComputeDeviceInfoHash(g_Device)));
    EXPECT_EQ(MemberOf(first, "gfx_ver"), "OpenGL ES 3.0 Apple");
    EXPECT_EQ(MemberOf(first, "make"), "iPhonePlayer");
    EXPECT_EQ(MemberOf(first, "screen"), "750 x 1334");
    EXPECT_EQ(MemberOf(first, "app_install_store"), "");
    EXPECT_EQ(first.find("vr_devices"), std::string::npos);
    EXPECT_EQ(values.engineVersion, "5.5.0p2");
    EXPECT_EQ(values.appVersion, "1.0");
    EXPECT_EQ(values.appInfoHash, ComputeDeviceInfoHash(g_Device));

    for (const Step& step : steps)
    {
        // A new process: the cache is empty again and the values come from the last run.
        const std::string stored = WritePersistentValuesText(values);
        DestroyQuellinConnectClient();
        QuellinConnectClient& next = Client();
        ASSERT_TRUE(ReadPersistentValuesText(next.GetPersistentValues(), stored));
        if (step.storedEngine != nullptr)
        {
            next.GetPersistentValues().engineVersion = step.storedEngine;
            next.GetPersistentValues().appInfoHash ^= 1; // an older engine hashed differently
        }
        g_Device.appVersion = step.appVersion;
        next.CheckDeviceInfo(true);
        EXPECT_EQ(PendingTypes(), step.events) << step.label;
        if (!step.events.empty())
        {
            const std::string update = PendingTexts()[0];
            EXPECT_EQ(MemberOf(update, "app_ver"), step.updateApp) << step.label;
            EXPECT_EQ(MemberOf(update, "quellin_ver"), step.updateEngine) << step.label;
        }
        EXPECT_EQ(next.GetPersistentValues().appVersion, step.appVersion) << step.label;
        EXPECT_EQ(next.GetPersistentValues().engineVersion, "5.5.0p2") << step.label;
        values = next.GetPersistentValues();
    }
}

TEST_F(QuellinConnectClientTest, TheConfigurationsTagIsKeptOnlyFromAFileWrittenWhole)
{
    // A tag taken from a file left cut short would be sent as If-None-Match: the server would
    // answer "not modified" and the broken file would stay for good.
    QuellinConnectClient& client = Client();
    client.GetPersistentValues().configEtag = "\"old\"";
    client.OnFileDownloaded("config", "\"cut\"", true, 200, "wrote 3 of 5 bytes to config");
    EXPECT_EQ(client.GetPersistentValues().configEtag, "\"old\"");
    client.OnFileDownloaded("config", "\"whole\"", true, 200, "");
    EXPECT_EQ(client.GetPersistentValues().configEtag, "\"whole\"");
}

TEST_F(QuellinConnectClientTest, TheAdvertisingFormHasOnlyItsTwoMembers)
{
    QuellinConnectClient& client = Client();
    client.OnAdvertisingIdReceived("", true, "");
    client.OnAdvertisingIdReceived("ad-1", true, "denied");
    EXPECT_TRUE(PendingTexts().empty());
    client.OnAdvertisingIdReceived("ad-1", false, "");
    ASSERT_EQ(PendingTexts().size(), 1u);
    EXPECT_EQ(MemberNames(PendingTexts()[0]), (std::vector<std::string>{"ts", "adsid", "ads_tracking"}));
    EXPECT_EQ(MemberOf(PendingTexts()[0], "ads_tracking"), "false");
}

TEST(ConnectSessionEvents, DeviceTextsAndBitSets)
{
    const struct
    {
        const char* version;
        const char* driver;
        const char* expected;
    } versions[] = {
        {"OpenGL ES 3.0 Apple A9", "A9", "OpenGL ES 3.0 Apple"},
        {"3.0 Metal", "Metal", "3.0"},
        {"A9 OpenGL", "A9", "A9 OpenGL"},   // at position 0
        {"xA9 OpenGL", "A9", "xA9 OpenGL"}, // at position 1
        {"OpenGL ES 3.0", "", "OpenGL ES 3.0"},
        {"OpenGL ES 3.0", "Mali", "OpenGL ES 3.0"},
    };
    for (const auto& entry : versions)
        EXPECT_EQ(TrimDriverFromVersion(entry.version, entry.driver), entry.expected) << entry.version;

    DeviceDescription device;
    EXPECT_EQ(DeviceSensorBits(device), 0x6u);
    device.model = "iPhone9,3";
    device.gyroscope = device.compass = device.multiTouch = device.forceTouch = true;
    EXPECT_EQ(DeviceSensorBits(device), 0x7Fu);
    EXPECT_EQ(DeviceFlagBits(DeviceDescription()), 0xC0000840u);
    device.hasBuildSettings = device.depthTextures = device.shadowComparison = true;
    EXPECT_EQ(DeviceFlagBits(device), 0xC3000841u);
}

TEST(ConnectSessionEvents, PersistentValuesRoundTripInTheirMemberOrder)
{
    PersistentValues values;
    values.configEtag = "\"v7\"";
    values.engineVersion = "5.5.0p2";
    values.appVersion = "1.2";
    values.appInfoHash = 4000000000u;
    values.appInstalled = true;
    values.customEventTime = 1800000000123ull;
    values.customEventCount = 17;
    const std::string text = WritePersistentValuesText(values);
    EXPECT_EQ(text, "{\"config_etag\":\"\\\"v7\\\"\",\"app_info_hash\":4000000000,\"app_installed\":true,"
                    "\"engine_ver\":\"5.5.0p2\",\"app_ver\":\"1.2\",\"custom_event_time\":1800000000123,"
                    "\"custom_event_count\":17}");
    PersistentValues back;
    ASSERT_TRUE(ReadPersistentValuesText(back, text));
    EXPECT_EQ(WritePersistentValuesText(back), text);
    // Texts the reader also accepts; a broken text leaves the values alone.
    PersistentValues loose;
    ASSERT_TRUE(ReadPersistentValuesText(loose, "{\"app_info_hash\":\"12\",\"app_installed\":\"TRUE\"}"));
    EXPECT_EQ(loose.appInfoHash, 12u);
    EXPECT_TRUE(loose.appInstalled);
    EXPECT_FALSE(ReadPersistentValuesText(loose, "{\"app_info_hash\":"));
    EXPECT_EQ(loose.appInfoHash, 12u);
    loose.Reset();
    EXPECT_EQ(loose.appInfoHash, 0u);
    EXPECT_FALSE(loose.appInstalled);
}

TEST_F(QuellinConnectClientTest, OutsideTestModeABatchRunKeepsTheClientAsleepWithItsEventsHeld)
{
    // "-batchmode" turns batch mode on for the rest of the process: the later tests of the
    // program run interactive again, whatever this one ends in.
    struct BatchRun
    {
        BatchRun()
        {
            const char* batch[] = {"player", "-batchmode"};
            SetupCommandLine(2, batch);
        }
        ~BatchRun()
        {
            const char* plain[] = {"player"};
            SetupCommandLine(1, plain);
            SetBatchmode(wasBatch);
        }
        const bool wasBatch = IsBatchmode();
    } batchRun;
    QuellinConnectClient& client = Client();
    client.OnSessionStateChanged(1, 42, 0);
    EXPECT_EQ(client.GetState(), kConnectNone);
    AppStartEvent start;
    EXPECT_TRUE(client.SendEvent(start, client.serviceName, client.protocolVersion, kSendForced));
    EXPECT_EQ(PendingTypes(), (std::vector<std::string>{"appStart"}));

    // Test mode runs even in a batch run; without a cloud project the identifier is local.
    settings->m_TestMode = true;
    player->m_ProductGUID.data[0] = 0x12345678u;
    client.OnSessionStateChanged(1, 42, 0);
    EXPECT_EQ(client.GetState(), kConnectStarted);
    EXPECT_EQ(client.appId, "local.87654321000000000000000000000000");
    EXPECT_EQ(client.header.localProjectId, "87654321000000000000000000000000");
}
