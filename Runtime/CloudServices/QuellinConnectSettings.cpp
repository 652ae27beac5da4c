#include "Runtime/CloudServices/QuellinConnectSettings.h"

#include <cstdio>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/CloudServices/QuellinConnectClient.h"
#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Core/Utilities/PreferenceStore.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
const char* const kCloudUserIdKey = "quellin.cloud_userid";
const char* const kZeroUserId = "00000000000000000000000000000000";
// Longer identifiers in an old file are not taken over (they would travel in a request header).
const size_t kMaxTakenUserIdLength = 64;

void (*s_SavePreferences)() = nullptr;

bool ReadWholeFile(const std::string& path, std::string& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[4096];
    size_t count = 0;
    out.clear();
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        out.append(buffer, count);
    std::fclose(file);
    return true;
}

bool IsPlainIdentifier(const std::string& text)
{
    if (text.size() > kMaxTakenUserIdLength)
        return false;
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\'')
            return false;
    return true;
}
} // namespace

template<class TransferFunction>
void QuellinConnectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
    transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
    transfer.Transfer(m_QuellinPurchasingSettings, "QuellinPurchasingSettings");
    transfer.Transfer(m_QuellinAnalyticsSettings, "QuellinAnalyticsSettings");
    transfer.Transfer(m_QuellinAdsSettings, "QuellinAdsSettings");
}

IMPLEMENT_OBJECT_CLASS(QuellinConnectSettings, 310, "")
IMPLEMENT_OBJECT_SERIALIZE(QuellinConnectSettings)

QuellinConnectSettings::QuellinConnectSettings(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_SettingsList = {&m_CrashReportingSettings, &m_QuellinPurchasingSettings, &m_QuellinAnalyticsSettings,
                      &m_QuellinAdsSettings};
    for (BaseConnectSettings* settings : m_SettingsList)
        settings->SetOwner(this);
    QuellinEngine::Connect::GetQuellinConnectClient();
}

QuellinConnectSettings::~QuellinConnectSettings()
{
    for (BaseConnectSettings* settings : m_SettingsList)
        settings->Cleanup();
}

void QuellinConnectSettings::Reset()
{
    m_Enabled = false;
    m_TestMode = false;
    for (BaseConnectSettings* settings : m_SettingsList)
        settings->Reset();
}

QuellinConnectSettings* GetQuellinConnectSettingsPtr()
{
    return static_cast<QuellinConnectSettings*>(GetGlobalManager(ManagerContext::kQuellinConnectSettings));
}

const QuellinAdsSettings* GetAdsSettings()
{
    QuellinConnectSettings* settings = GetQuellinConnectSettingsPtr();
    return settings != nullptr ? &settings->m_QuellinAdsSettings : nullptr;
}

bool IsAdsEnabled()
{
    const QuellinAdsSettings* ads = GetAdsSettings();
    return ads != nullptr && ads->m_Enabled;
}

std::string GetAnalyticsUserId(const QuellinAnalyticsSettings&)
{
    const PlayerSettings* player = GetPlayerSettings();
    const std::string project = player != nullptr ? std::string(player->m_CloudProjectId.c_str()) : std::string();
    const std::string root = QuellinEngine::CloudWebService::GetCloudPersistentDataPath();
    std::string text;
    const std::string first =
        AppendPathName(FormatString("%s/Quellin/%s/Analytics", root.c_str(), project.c_str()), "values");
    if (!ReadWholeFile(first, text))
    {
        const std::string second =
            AppendPathName(FormatString("%s/Quellin/%s/Cloud/Analytics", root.c_str(), project.c_str()), "values");
        if (!ReadWholeFile(second, text))
            return std::string();
    }
    const std::string marker = "\"userid\":\"";
    const size_t start = text.find(marker);
    if (start == std::string::npos)
        return std::string();
    const size_t valueStart = start + marker.size();
    const size_t end = text.find('"', valueStart);
    if (end == std::string::npos)
        return std::string();
    std::string id = text.substr(valueStart, end - valueStart);
    return IsPlainIdentifier(id) ? id : std::string();
}

std::string GetCloudUserId(QuellinConnectSettings& settings)
{
    if (!settings.m_CloudUserId.empty())
        return settings.m_CloudUserId;
    settings.m_CloudUserId = GetPreferenceStore().GetString(kCloudUserIdKey, "").c_str();
    if (!settings.m_CloudUserId.empty() && settings.m_CloudUserId != kZeroUserId)
        return settings.m_CloudUserId;
    settings.m_CloudUserId = GetAnalyticsUserId(settings.m_QuellinAnalyticsSettings);
    if (!settings.m_CloudUserId.empty())
    {
        GetPreferenceStore().SetString(kCloudUserIdKey, settings.m_CloudUserId.c_str());
        return settings.m_CloudUserId;
    }
    GUID guid;
    GenerateGUID(guid);
    settings.m_CloudUserId = GUIDToString(guid).c_str();
    GetPreferenceStore().SetString(kCloudUserIdKey, settings.m_CloudUserId.c_str());
    SaveConnectPreferences();
    return settings.m_CloudUserId;
}

void SetConnectPreferencesSaveFunction(void (*save)())
{
    s_SavePreferences = save;
}

void SaveConnectPreferences()
{
    if (s_SavePreferences != nullptr)
        s_SavePreferences();
}
