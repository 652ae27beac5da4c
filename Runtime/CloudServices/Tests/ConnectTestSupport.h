#pragma once
// What the connect and analytics tests share: a fixture with the managers the connect client
// needs in the manager table (player and build settings, the cloud manager, the connect
// settings, the analytics manager), an in-memory preference store, the stepped clocks, a fixed
// device description, and the main-thread queue pumped with the cloud manager's frame.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/CloudServices/QuellinConnectClient.h"
#include "Runtime/CloudServices/Tests/CloudTestSupport.h"
#include "Runtime/Core/Utilities/PreferenceStore.h"

class PlayerSettings;
class BuildSettings;
class CloudWebServicesManager;
class QuellinConnectSettings;
class QuellinAnalyticsManager;

namespace connecttest
{
// Milliseconds of the stepped wall clock at the start of each test (2027-01-15).
constexpr uint64_t kStartMs = uint64_t(cloudtest::kStartTime) * 1000u;

class MemoryPreferences : public IPreferenceStore
{
public:
    EngineString GetString(const char* key, const char* defaultValue) override;
    void SetString(const char* key, const char* value) override;
    std::map<std::string, std::string> values;
};

void SetNowMs(uint64_t milliseconds);
void AdvanceMs(uint64_t milliseconds);
void SetMonotonicNs(uint64_t nanoseconds);

// The device every test sees unless it changes it.
extern QuellinEngine::Connect::DeviceDescription g_Device;

class ConnectTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the managers (each may be left out for a test of its absence).
    void MakeManagers(bool connectSettings = true, bool analyticsManager = true);
    void DestroyManagers();
    // One frame: the cloud manager's update and the main-thread callbacks.
    void Frame();
    bool PumpUntil(const std::function<bool()>& done);
    // The records the client holds, as their texts.
    std::vector<std::string> PendingTexts();
    // The type names of the held records, in order.
    std::vector<std::string> PendingTypes();
    // The event lines archived under the scratch folder's Analytics service, in block order.
    std::vector<std::string> ArchivedLines();

    cloudtest::ScratchFolder scratch;
    cloudtest::SteppedClock clock;
    MemoryPreferences preferences;
    PlayerSettings* player = nullptr;
    BuildSettings* build = nullptr;
    CloudWebServicesManager* cloud = nullptr;
    QuellinConnectSettings* settings = nullptr;
    QuellinAnalyticsManager* analytics = nullptr;
};

// The type of an event line: "appStart" of {"type":"appStart",...}.
std::string TypeOf(const std::string& line);
// The member's text in an event line ("" when absent): "1" of ..."duration":1,...
std::string MemberOf(const std::string& line, const std::string& name);
// The member names of the line's message object, in order.
std::vector<std::string> MemberNames(const std::string& line);
} // namespace connecttest
