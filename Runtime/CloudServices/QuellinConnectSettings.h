#pragma once
// QuellinConnectSettings: the global manager (index 22, class 310) with the project's settings
// for the cloud services: the connect switch and test mode with its test addresses, and one
// settings object per service (crash reporting, purchasing, analytics, ads). The connect client
// acts on the test mode and its addresses and on the ads switch; the other fields are loaded,
// reset and saved. It also keeps the cloud user identifier (GetCloudUserId).
//
//     if (QuellinConnectSettings* settings = GetQuellinConnectSettingsPtr())
//         std::string user = GetCloudUserId(*settings);
//
// Constructing the settings creates the connect client. Main thread, except GetCloudUserId,
// which the client's first configuration read also calls on the cloud scheduler's worker.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"

class QuellinConnectSettings;

class BaseConnectSettings
{
public:
    virtual ~BaseConnectSettings() {}
    virtual void SetOwner(QuellinConnectSettings* owner) { m_Owner = owner; }
    virtual void Reset() {}
    virtual void Cleanup() {}

    QuellinConnectSettings* m_Owner = nullptr;
    bool m_Enabled = false;
};

class CrashReportingSettings : public BaseConnectSettings
{
public:
    void Reset() override { m_Enabled = false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    std::string m_EventUrl;
};

class QuellinPurchasingSettings : public BaseConnectSettings
{
public:
    void Reset() override { m_Enabled = m_TestMode = false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "QuellinPurchasingSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    bool m_TestMode = false;
};

class QuellinAnalyticsSettings : public BaseConnectSettings
{
public:
    // The test addresses stay.
    void Reset() override
    {
        m_Enabled = false;
        m_InitializeOnStartup = true;
        m_TestMode = false;
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "QuellinAnalyticsSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    std::string m_TestEventUrl;
    std::string m_TestConfigUrl;
};

class QuellinAdsSettings : public BaseConnectSettings
{
public:
    void Reset() override
    {
        m_Enabled = false;
        m_EnabledPlatforms = 0xFFFFFFFFu;
        m_InitializeOnStartup = true;
        m_TestMode = false;
        m_IosGameId.clear();
        m_AndroidGameId.clear();
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "QuellinAdsSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    uint32_t m_EnabledPlatforms = 0xFFFFFFFFu;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    std::string m_IosGameId;
    std::string m_AndroidGameId;
};

template<class TransferFunction>
void CrashReportingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_EventUrl, "m_EventUrl");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

template<class TransferFunction>
void QuellinPurchasingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
}

template<class TransferFunction>
void QuellinAnalyticsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
}

template<class TransferFunction>
void QuellinAdsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_EnabledPlatforms, "m_EnabledPlatforms");
    transfer.Transfer(m_IosGameId, "m_IosGameId");
    transfer.Transfer(m_AndroidGameId, "m_AndroidGameId");
}

class QuellinConnectSettings : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(QuellinConnectSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Creates the connect client.
    QuellinConnectSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~QuellinConnectSettings() override;

    // Both switches off, then each settings object's own reset in list order.
    void Reset();
    void ResetToDefaults() override { Reset(); }

    CrashReportingSettings m_CrashReportingSettings;
    QuellinPurchasingSettings m_QuellinPurchasingSettings;
    QuellinAnalyticsSettings m_QuellinAnalyticsSettings;
    QuellinAdsSettings m_QuellinAdsSettings;
    std::vector<BaseConnectSettings*> m_SettingsList;
    std::string m_CloudUserId; // not stored
    bool m_Enabled = false;
    bool m_TestMode = false;
    std::string m_TestEventUrl;
    std::string m_TestConfigUrl;
};

void RegisterClass_QuellinConnectSettings();

// The manager at index 22, or null.
QuellinConnectSettings* GetQuellinConnectSettingsPtr();

// The cached identifier, else the preference "quellin.cloud_userid" (32 zeros count as absent),
// else an earlier installation's analytics user, else a new random one (stored and saved).
std::string GetCloudUserId(QuellinConnectSettings& settings);
// The "userid" of an earlier installation's "values" file; empty when there is none or it is
// not a plain identifier (more than 64 characters, or anything but printable ASCII without quotes).
std::string GetAnalyticsUserId(const QuellinAnalyticsSettings& settings);
// The ads settings of the manager at index 22; null without the manager (the ads switch is off).
const QuellinAdsSettings* GetAdsSettings();
bool IsAdsEnabled();

// The hook that saves the player preferences at once (the player installs it; null: nothing).
void SetConnectPreferencesSaveFunction(void (*save)());
void SaveConnectPreferences();
