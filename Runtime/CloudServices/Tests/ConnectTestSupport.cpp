#include "Runtime/CloudServices/Tests/ConnectTestSupport.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Assets/Misc/BackgroundJobQueue.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/CloudServices/ConnectClock.h"
#include "Runtime/CloudServices/QuellinAnalytics.h"
#include "Runtime/CloudServices/QuellinConnectService.h"
#include "Runtime/CloudServices/QuellinConnectSettings.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

using namespace QuellinEngine::Connect;

namespace connecttest
{
namespace
{
std::atomic<uint64_t> s_NowMs{kStartMs};
std::atomic<uint64_t> s_MonotonicNs{123456789};

uint64_t NowMs()
{
    return s_NowMs.load();
}

uint64_t MonotonicNs()
{
    return s_MonotonicNs.load();
}

void FixedDevice(DeviceDescription& description)
{
    description = g_Device;
}

DeviceDescription DefaultDevice()
{
    DeviceDescription device;
    device.osVersion = "iOS 10.2";
    device.appVersion = "1.0";
    device.model = "iPhone8,1";
    device.cpu = "arm64";
    device.cpuCount = 2;
    device.ramMB = 2048;
    device.vramMB = 512;
    device.screenWidth = 750;
    device.screenHeight = 1334;
    device.dpi = 326;
    device.language = "en";
    device.deviceId = "6F2D8C1A-0000-4000-8000-00000000CAFE";
    device.appName = "com.quellin.fleet";
    device.gfxName = "Apple A9 GPU";
    device.gfxVendor = "Apple";
    device.gfxVersion = "OpenGL ES 3.0 Apple A9";
    device.gfxDriver = "A9";
    device.gfxShader = 35;
    device.hasGraphicsDevice = true;
    device.gfxApi = 11;
    return device;
}

template<class T>
T* Make(int index)
{
    T* object = static_cast<T*>(Object::Produce(::TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(index, object);
    return object;
}

void Unmake(int index, Object*& object)
{
    if (object == nullptr)
        return;
    SetManagerPtrInContext(index, nullptr);
    Object::Destroy(object);
    object = nullptr;
}
} // namespace

DeviceDescription g_Device;

EngineString MemoryPreferences::GetString(const char* key, const char* defaultValue)
{
    auto found = values.find(key);
    return EngineString(found != values.end() ? found->second.c_str() : defaultValue);
}

void MemoryPreferences::SetString(const char* key, const char* value)
{
    values[key] = value;
}

void SetNowMs(uint64_t milliseconds)
{
    s_NowMs.store(milliseconds);
    cloudtest::SteppedClock::Set(static_cast<uint32_t>(milliseconds / 1000));
}

void AdvanceMs(uint64_t milliseconds)
{
    SetNowMs(s_NowMs.load() + milliseconds);
}

void SetMonotonicNs(uint64_t nanoseconds)
{
    s_MonotonicNs.store(nanoseconds);
}

void ConnectTest::SetUp()
{
    scratch.UseAsRoot();
    SetPreferenceStore(&preferences);
    SetNowMs(kStartMs);
    SetConnectClockFunctions(&NowMs, &MonotonicNs);
    g_Device = DefaultDevice();
    SetDeviceDescriptionFunction(&FixedDevice);
    GetBackgroundJobQueue().Start(false);
}

void ConnectTest::TearDown()
{
    DestroyQuellinConnectService();
    DestroyManagers();
    DestroyQuellinConnectClient();
    GetBackgroundJobQueue().RunMainThreadCallbacks();
    SetDeviceDescriptionFunction(nullptr);
    SetConnectClockFunctions(nullptr, nullptr);
    SetPreferenceStore(nullptr);
}

void ConnectTest::MakeManagers(bool connectSettings, bool analyticsManager)
{
    player = Make<PlayerSettings>(ManagerContext::kPlayerSettings);
    build = Make<BuildSettings>(ManagerContext::kBuildSettings);
    build->m_IsDebugBuild = false;
    build->m_Version = "5.5.0p2";
    cloud = Make<CloudWebServicesManager>(ManagerContext::kCloudWebServicesManager);
    if (connectSettings)
        settings = Make<QuellinConnectSettings>(ManagerContext::kQuellinConnectSettings);
    if (analyticsManager)
        analytics = Make<QuellinAnalyticsManager>(ManagerContext::kQuellinAnalyticsManager);
}

void ConnectTest::DestroyManagers()
{
    Object* object = analytics;
    Unmake(ManagerContext::kQuellinAnalyticsManager, object);
    analytics = nullptr;
    // The client goes with the settings' life in the player; here the client outlives the
    // managers until the test's end, as the static clean-up does.
    if (QuellinConnectClient* client = GetQuellinConnectClientPtr())
        client->Shutdown();
    object = settings;
    Unmake(ManagerContext::kQuellinConnectSettings, object);
    settings = nullptr;
    object = cloud;
    Unmake(ManagerContext::kCloudWebServicesManager, object);
    cloud = nullptr;
    object = build;
    Unmake(ManagerContext::kBuildSettings, object);
    build = nullptr;
    object = player;
    Unmake(ManagerContext::kPlayerSettings, object);
    player = nullptr;
}

void ConnectTest::Frame()
{
    if (cloud != nullptr)
        cloud->Update();
    GetBackgroundJobQueue().RunMainThreadCallbacks();
}

bool ConnectTest::PumpUntil(const std::function<bool()>& done)
{
    return cloudtest::PumpUntil([this] { Frame(); }, done);
}

std::vector<std::string> ConnectTest::PendingTexts()
{
    std::vector<std::string> texts;
    QuellinConnectClient* client = GetQuellinConnectClientPtr();
    if (client == nullptr)
        return texts;
    std::lock_guard<std::mutex> lock(client->pendingLock);
    for (const auto* record : client->pendingEvents)
        texts.push_back(record->text);
    return texts;
}

std::vector<std::string> ConnectTest::PendingTypes()
{
    std::vector<std::string> types;
    for (const std::string& text : PendingTexts())
        types.push_back(TypeOf(text));
    return types;
}

std::vector<std::string> ConnectTest::ArchivedLines()
{
    std::vector<std::string> lines;
    for (const std::string& service : cloudtest::Folders(scratch.Path() + "/Quellin"))
    {
        const std::string archive = scratch.Path() + "/Quellin/" + service + "/Analytics/ArchivedEvents";
        std::vector<std::string> blocks = cloudtest::Folders(archive);
        std::sort(blocks.begin(), blocks.end());
        for (const std::string& block : blocks)
        {
            const std::string text = cloudtest::ReadText(archive + "/" + block + "/e");
            size_t start = 0;
            while (start < text.size())
            {
                size_t end = text.find('\n', start);
                if (end == std::string::npos)
                    end = text.size();
                std::string line = text.substr(start, end - start);
                if (!line.empty() && line[0] == '(')
                    line = line.substr(line.find(')') + 1);
                if (!line.empty())
                    lines.push_back(line);
                start = end + 1;
            }
        }
    }
    return lines;
}

std::string TypeOf(const std::string& line)
{
    const std::string marker = "\"type\":\"";
    const size_t start = line.find(marker);
    if (start == std::string::npos)
        return "";
    const size_t valueStart = start + marker.size();
    return line.substr(valueStart, line.find('"', valueStart) - valueStart);
}

std::string MemberOf(const std::string& line, const std::string& name)
{
    const std::string marker = "\"" + name + "\":";
    const size_t start = line.find(marker);
    if (start == std::string::npos)
        return "";
    size_t valueStart = start + marker.size();
    if (line[valueStart] == '"')
        return line.substr(valueStart + 1, line.find('"', valueStart + 1) - valueStart - 1);
    size_t end = valueStart;
    int depth = 0;
    while (end < line.size() && (depth > 0 || (line[end] != ',' && line[end] != '}')))
    {
        if (line[end] == '{' || line[end] == '[')
            ++depth;
        if (line[end] == '}' || line[end] == ']')
            --depth;
        ++end;
    }
    return line.substr(valueStart, end - valueStart);
}

std::vector<std::string> MemberNames(const std::string& line)
{
    // The members of the message: after "msg":{ in a versioned line, after the type otherwise.
    std::vector<std::string> names;
    size_t position = line.find("\"msg\":{");
    position = position != std::string::npos ? position + 7 : line.find(',') + 1;
    int depth = 0;
    while (position < line.size())
    {
        const char c = line[position];
        if (c == '"' && depth == 0)
        {
            const size_t end = line.find('"', position + 1);
            names.push_back(line.substr(position + 1, end - position - 1));
            position = end + 2; // past the closing quote and the colon
            // skip the value
            if (line[position] == '"')
                position = line.find('"', position + 1) + 1;
            else
                while (position < line.size() && (depth > 0 || (line[position] != ',' && line[position] != '}')))
                {
                    if (line[position] == '{' || line[position] == '[')
                        ++depth;
                    if (line[position] == '}' || line[position] == ']')
                        --depth;
                    ++position;
                }
            if (position < line.size() && line[position] == '}')
                break;
            ++position; // the comma
            continue;
        }
        ++position;
    }
    return names;
}
} // namespace connecttest
