#include "Runtime/CloudServices/HardwareStatsReport.h"

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Assets/WebRequest/WWW.h"
#include "Runtime/CloudServices/ConnectEvents.h"
#include "Runtime/CloudServices/QuellinConnectService.h"
#include "Runtime/CloudServices/QuellinConnectSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/BytesToHexString.h"
#include "Runtime/Core/Utilities/DeviceInformation.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Core/Utilities/MD5.h"
#include "Runtime/Core/Utilities/PreferenceStore.h"

namespace QuellinEngine::Connect
{
namespace
{
const char* const kStatsDoneKey = "StatsDone";

HardwareStatsEndpoint s_Endpoint;
HardwareStatsPostFunction* s_PostFunction = nullptr;
WWW* s_ReportRequest = nullptr;
bool s_Installed = false;

void SendReportCallback()
{
    SendHardwareStatsReport(s_ReportRequest);
}
} // namespace

void SetHardwareStatsEndpoint(const HardwareStatsEndpoint& endpoint)
{
    s_Endpoint = endpoint;
}

const HardwareStatsEndpoint& GetHardwareStatsEndpoint()
{
    return s_Endpoint;
}

std::string UrlEncodeFormValue(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    static const std::string kEscaped = "@&;:<>=?\"'/\\!#%+";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
    {
        if (c == ' ')
            out += '+';
        else if (c < 0x20 || c > 0x7E || kEscaped.find(static_cast<char>(c)) != std::string::npos)
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string BuildHardwareStatsBody()
{
    const DeviceDescription device = GatherDeviceDescription();
    const std::string os = GetPlatformOSName() + " " + GetPlatformOSVersion();
    const std::string version = TrimDriverFromVersion(device.gfxVersion, device.gfxDriver);
    const std::string digestText =
        s_Endpoint.digestSecret + device.deviceId + os + device.cpu + device.gfxName + device.gfxVendor + version;
    uint8_t digest[16] = {};
    ComputeMD5(digestText.data(), digestText.size(), digest);
    const std::string hash = BytesToHexString(digest).c_str();

    const PlayerSettings* player = GetPlayerSettings();
    const BuildSettings* build = GetBuildSettingsPtr();
    const auto number = [](uint64_t value) { return std::to_string(value); };
    std::string body;
    body += "os=" + UrlEncodeFormValue(os);
    body += "&cpu=" + UrlEncodeFormValue(device.cpu);
    body += "&gfxname=" + UrlEncodeFormValue(device.gfxName);
    body += "&gfxvendor=" + UrlEncodeFormValue(device.gfxVendor);
    body += "&gfxversion=" + UrlEncodeFormValue(version);
    body += "&gfxdriver=" + UrlEncodeFormValue(device.gfxDriver);
    body += "&gfxshader=" + number(device.gfxShader);
    if (device.hasGraphicsDevice)
        body += "&gfxapi=" + number(device.gfxApi);
    body += "&gfxtex=" + number(device.gfxTextureFormats);
    body += "&gfxrt=" + number(device.gfxRenderTextureFormats);
    body += "&gfxflags=" + number(device.gfxFlags);
    body += "&cpucount=" + number(device.cpuCount);
    body += "&cpufreq=" + number(device.cpuFrequency);
    body += "&ram=" + number(device.ramMB);
    body += "&vram=" + number(device.vramMB);
    body += "&screen=" + UrlEncodeFormValue(number(device.screenWidth) + " x " + number(device.screenHeight));
    body += "&dpi=" + number(device.dpi);
    body += "&platform=" + number(device.platformId);
    body += "&lang=" + UrlEncodeFormValue(device.language);
    body += "&sensors=" + number(DeviceSensorBits(device));
    body += "&flags=" + number(DeviceFlagBits(device));
    body += "&hash=" + hash;
    body += "&appId=" + UrlEncodeFormValue(player != nullptr ? player->m_BundleIdentifier.c_str() : "");
    body += "&debug=" + number(build != nullptr && build->m_IsDebugBuild ? 1 : 0);
    body += "&uuid=" + device.deviceId;
    body += "&model=" + device.model;
    body += "&quellin=";
    body += kConnectEngineVersion;
    body += "&build=" + device.buildVersion;
    const std::string project = player != nullptr ? player->m_CloudProjectId.c_str() : "";
    if (!project.empty())
        body += "&projectId=" + project;
    body += "&localProjectId=" + std::string(player != nullptr ? GUIDToString(player->m_ProductGUID).c_str() : "");
    if (QuellinConnectSettings* settings = GetQuellinConnectSettingsPtr())
        body += "&quellinId=" + GetCloudUserId(*settings);
    body += "&vrDeviceName=" + device.vrDeviceName;
    body += "&vrDeviceModel=" + device.vrDeviceModel;
    return body;
}

void SendHardwareStatsReport(WWW*& holder)
{
    if (!IsStatisticsReportingOn())
        return;
    // Without an endpoint (or its digest text) no report can be made: nothing is marked as sent.
    if (s_Endpoint.host.empty() || s_Endpoint.digestSecret.empty())
        return;
    if (GetPreferenceStore().GetString(kStatsDoneKey, "no") == "yes")
        return;
    GetPreferenceStore().SetString(kStatsDoneKey, "yes");
    WWW* request = PostHardwareStatsForm(s_Endpoint.host + "/HWStats.cgi", BuildHardwareStatsBody());
    if (holder != nullptr)
        holder->Release();
    holder = request;
}

void SetHardwareStatsPostFunction(HardwareStatsPostFunction* function)
{
    s_PostFunction = function;
}

WWW* PostHardwareStatsForm(const std::string& url, const std::string& body)
{
    if (s_PostFunction != nullptr)
        return s_PostFunction(url, body);
    HeaderMap headers;
    SetHeader(headers, "Content-Type", "application/x-www-form-urlencoded", true);
    return WWW::Create(url.c_str(), body.data(), static_cast<int64_t>(body.size()), headers, false, Hash128(), 0);
}

void InstallHardwareStatsReport()
{
    if (s_Installed)
        return;
    s_Installed = GetGlobalCallbacks().didInitializeGraphics.Register(&SendReportCallback);
}

void UninstallHardwareStatsReport()
{
    if (s_Installed)
        GetGlobalCallbacks().didInitializeGraphics.Unregister(&SendReportCallback);
    s_Installed = false;
    if (s_ReportRequest != nullptr)
        s_ReportRequest->Release();
    s_ReportRequest = nullptr;
}
} // namespace QuellinEngine::Connect
