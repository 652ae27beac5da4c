#pragma once
// PlayerSettings: the global manager (table index 0, class 129) with the application-wide settings
// of the built player: names, bundle identifier and version, screen and orientation defaults,
// rendering switches, the switches of other platforms (carried, never read), the default cursor,
// the log's stack-trace modes, the splash screen, preloaded assets and the cloud identity.
//
//     PlayerSettings* settings = GetPlayerSettings();     // null before the global managers load
//     if (settings != nullptr && settings->GetAutoRotationAllowed(2)) ...
//     int orientation = settings->m_DefaultScreenOrientation;   // 4: auto-rotation
//
// After a load it applies two settings itself (the stack-trace modes and, with a graphics device,
// the default cursor); every other setting is read by the system that needs it. The cursor and
// the graphics-device query are hooks the modules that own them install (SetPlayerSettingsHooks);
// without them there is no cursor to set. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Assets/Misc/SplashScreenSettings.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Utilities/GUID.h"

// The stored form of the product identifier: four "unsigned int" words "data[0]" to "data[3]".
using PlayerSettingsGUID = SerializedGUID;

// Which screen aspect ratios the resolution dialog offers: five flags, then alignment.
struct AspectRatios
{
    bool m_4x3 = true;
    bool m_5x4 = true;
    bool m_16x10 = true;
    bool m_16x9 = true;
    bool m_Others = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_4x3, "4:3");
        transfer.Transfer(m_5x4, "5:4");
        transfer.Transfer(m_16x10, "16:10");
        transfer.Transfer(m_16x9, "16:9");
        transfer.Transfer(m_Others, "Others");
        transfer.Align();
    }
};

// Services the player settings use when the modules that own them are present.
struct PlayerSettingsHooks
{
    // True when a graphics device exists (null: none).
    bool (*hasGraphicsDevice)() = nullptr;
    // Makes `texture` the cursor with the hotspot (null: the player has no cursor).
    void (*setCursor)(Object* texture, const Vector2f& hotspot) = nullptr;
};
void SetPlayerSettingsHooks(const PlayerSettingsHooks& hooks);
const PlayerSettingsHooks& GetPlayerSettingsHooks();

class PlayerSettings : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kStackTraceTypeCount = 6;

    PlayerSettings(MemLabelIdentifier label, ObjectCreationMode mode);

    // The defaults of every field except the names, the identity, the aspect flags and the
    // preloaded assets; the stack-trace list is brought to six entries (new ones 1); the splash
    // settings are reset except for their logos.
    void ResetToDefaults() override;
    // Colour space clamped to 0-1, the stack-trace list brought to six entries.
    void CheckConsistency() override;
    // Applies the stack-trace modes to the log; in modes 1 and 2 with a graphics device, also the
    // default cursor.
    void AwakeAfterLoad(int32_t mode) override;

    // Sets the cursor to the default cursor texture when it resolves to one (else nothing).
    void ApplyDefaultCursor();

    int32_t GetColorSpace() const { return m_ActiveColorSpace; }
    bool GetSubmitAnalytics() const { return m_SubmitAnalytics; }
    // Orientation 0 portrait, 1 upside down, 2 landscape right, 3 landscape left; any other index
    // logs "orientation out of range" and answers false.
    bool GetAutoRotationAllowed(int orientation) const;
    int32_t GetDefaultScreenOrientation() const { return m_DefaultScreenOrientation; }
    const EngineString& GetCompanyName() const { return m_CompanyName; }
    const EngineString& GetProductName() const { return m_ProductName; }
    bool GetRunInBackground() const { return m_RunInBackground; }
    void SetRunInBackground(bool value) { m_RunInBackground = value; }
    const SplashScreenSettings& GetSplashScreenSettings() const { return m_SplashScreenSettings; }
    SplashScreenSettings& GetSplashScreenSettings() { return m_SplashScreenSettings; }

    // The stored fields, in stored order (members are read directly by their readers).
    PlayerSettingsGUID m_ProductGUID;
    bool m_AndroidProfiler;
    // 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left, 4 auto-rotation.
    int32_t m_DefaultScreenOrientation;
    int32_t m_TargetDevice;
    bool m_UseOnDemandResources;
    int32_t m_AccelerometerFrequency;
    EngineString m_CompanyName;
    EngineString m_ProductName;
    PPtr<Object> m_DefaultCursor; // a Texture2D
    Vector2f m_CursorHotspot;
    SplashScreenSettings m_SplashScreenSettings;
    PPtr<Object> m_HolographicTrackingLossScreen; // a Texture2D
    int32_t m_DefaultScreenWidth;
    int32_t m_DefaultScreenHeight;
    int32_t m_DefaultScreenWidthWeb;
    int32_t m_DefaultScreenHeightWeb;
    int32_t m_StereoRenderingPath;
    int32_t m_ActiveColorSpace;
    bool m_MTRendering;
    bool m_MobileMTRendering;
    // One stack-trace mode per log type (0 none, 1 script, 2 full).
    std::vector<int32_t> m_StackTraceTypes;
    int32_t m_IosShowActivityIndicatorOnLoading;
    int32_t m_AndroidShowActivityIndicatorOnLoading;
    int32_t m_TizenShowActivityIndicatorOnLoading;
    int32_t m_IosAppInBackgroundBehavior;
    int32_t m_DisplayResolutionDialog;
    bool m_IosAllowHTTPDownload;
    bool m_AllowedAutorotate[4]; // portrait, upside down, landscape right, landscape left
    bool m_UseOSAutorotation;
    bool m_Use32BitDisplayBuffer;
    bool m_DisableDepthAndStencilBuffers;
    bool m_DefaultIsFullScreen;
    bool m_DefaultIsNativeResolution;
    bool m_RunInBackground;
    bool m_CaptureSingleScreen;
    bool m_MuteOtherAudioSources;
    bool m_PrepareIOSForRecording;
    bool m_SubmitAnalytics;
    bool m_UsePlayerLog;
    bool m_BakeCollisionMeshes;
    bool m_ForceSingleInstance;
    bool m_ResizableWindow;
    bool m_Reserved; // kept in the stream, never read
    bool m_GpuSkinning;
    bool m_GraphicsJobs;
    bool m_XboxPIXTextureCapture;
    bool m_XboxEnableAvatar;
    bool m_XboxEnableKinect;
    bool m_XboxEnableKinectAutoTracking;
    bool m_XboxEnableFitness;
    bool m_VisibleInBackground;
    bool m_AllowFullscreenSwitch;
    int32_t m_MacFullscreenMode; // never 0 after a transfer
    int32_t m_D3D9FullscreenMode;
    int32_t m_D3D11FullscreenMode;
    uint32_t m_XboxSpeechDB;
    bool m_XboxEnableHeadOrientation;
    bool m_XboxEnableGuest;
    bool m_XboxEnablePIXSampling;
    bool m_N3dsDisableStereoscopicView;
    bool m_N3dsEnableSharedListOpt;
    bool m_N3dsEnableVSync;
    bool m_UiUse16BitDepthBuffer;
    bool m_IgnoreAlphaClear;
    int32_t m_XboxOneResolution;
    int32_t m_XboxOneCodeLoggingLevel;
    int32_t m_XboxOneLoggingLevel;
    int32_t m_VideoMemoryForVertexBuffers;
    int32_t m_Psp2PowerMode;
    bool m_Psp2AcquireBGM;
    int32_t m_WiiUTVResolution;
    int32_t m_WiiUGamePadMSAA;
    bool m_WiiUSupportsNunchuk;
    bool m_WiiUSupportsClassicController;
    bool m_WiiUSupportsBalanceBoard;
    bool m_WiiUSupportsMotionPlus;
    bool m_WiiUSupportsProController;
    bool m_WiiUAllowScreenCapture;
    int32_t m_WiiUControllerCount;
    AspectRatios m_SupportedAspectRatios;
    EngineString m_BundleIdentifier;
    EngineString m_BundleVersion;
    std::vector<PPtr<Object>> m_PreloadedAssets;
    int32_t m_MetroInputSource;
    bool m_HolographicPauseOnTrackingLoss;
    bool m_XboxOneDisableKinectGpuReservation;
    bool m_ProtectGraphicsMemory;
    EngineString m_CloudProjectId;
    EngineString m_ProjectName;
    EngineString m_OrganizationId;
    bool m_CloudEnabled;

private:
    void FixStackTraceTypes();
};

// The manager at table index 0; null before the global managers are loaded.
PlayerSettings* GetPlayerSettings();
// The active colour space (0 gamma, 1 linear); -1 while there are no player settings.
int32_t GetActiveColorSpace();

void RegisterClass_PlayerSettings();
