#include "Runtime/Assets/Misc/PlayerSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

namespace
{
PlayerSettingsHooks s_Hooks;

void RegisterOldFieldNames()
{
    // Names earlier players stored these fields under.
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterAllowNameConversion("PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterAllowNameConversion("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterAllowNameConversion("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    RegisterAllowNameConversion("PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath");
    RegisterAllowNameConversion("PlayerSettings", "Override IPod Music", "muteOtherAudioSources");
}

// Graphics start-up: the cursor is set as soon as there is something to draw it with.
void ApplyCursorAtGraphicsStartup()
{
    if (PlayerSettings* settings = GetPlayerSettings())
        settings->ApplyDefaultCursor();
}
} // namespace

IMPLEMENT_OBJECT_CLASS_FULL(PlayerSettings, 129, "", false, &RegisterOldFieldNames, &ApplyCursorAtGraphicsStartup,
                            nullptr)

void SetPlayerSettingsHooks(const PlayerSettingsHooks& hooks)
{
    s_Hooks = hooks;
}

const PlayerSettingsHooks& GetPlayerSettingsHooks()
{
    return s_Hooks;
}

PlayerSettings::PlayerSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_SplashScreenSettings(this)
{
    ResetToDefaults();
}

void PlayerSettings::ResetToDefaults()
{
    m_AndroidProfiler = false;
    m_DefaultScreenOrientation = 4;
    m_TargetDevice = 2;
    m_UseOnDemandResources = false;
    m_AccelerometerFrequency = 60;
    m_DefaultCursor = PPtr<Object>();
    m_CursorHotspot = Vector2f(0.0f, 0.0f);
    m_SplashScreenSettings.Reset();
    m_HolographicTrackingLossScreen = PPtr<Object>();
    m_DefaultScreenWidth = 1024;
    m_DefaultScreenHeight = 768;
    m_DefaultScreenWidthWeb = 960;
    m_DefaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    FixStackTraceTypes();
    m_IosShowActivityIndicatorOnLoading = -1;
    m_AndroidShowActivityIndicatorOnLoading = -1;
    m_TizenShowActivityIndicatorOnLoading = -1;
    m_IosAppInBackgroundBehavior = 0;
    m_DisplayResolutionDialog = 1;
    m_IosAllowHTTPDownload = true;
    for (bool& allowed : m_AllowedAutorotate)
        allowed = true;
    m_UseOSAutorotation = true;
    m_Use32BitDisplayBuffer = true;
    m_DisableDepthAndStencilBuffers = false;
    m_DefaultIsFullScreen = true;
    m_DefaultIsNativeResolution = true;
    m_RunInBackground = false;
    m_CaptureSingleScreen = false;
    m_MuteOtherAudioSources = false;
    m_PrepareIOSForRecording = false;
    m_SubmitAnalytics = true;
    m_UsePlayerLog = true;
    m_BakeCollisionMeshes = false;
    m_ForceSingleInstance = false;
    m_ResizableWindow = false;
    m_Reserved = false;
    m_GpuSkinning = false;
    m_GraphicsJobs = false;
    m_XboxPIXTextureCapture = false;
    m_XboxEnableAvatar = false;
    m_XboxEnableKinect = false;
    m_XboxEnableKinectAutoTracking = false;
    m_XboxEnableFitness = false;
    m_VisibleInBackground = false;
    m_AllowFullscreenSwitch = true;
    m_MacFullscreenMode = 2;
    m_D3D9FullscreenMode = 1;
    m_D3D11FullscreenMode = 1;
    m_XboxSpeechDB = 0;
    m_XboxEnableHeadOrientation = false;
    m_XboxEnableGuest = false;
    m_XboxEnablePIXSampling = false;
    m_N3dsDisableStereoscopicView = false;
    m_N3dsEnableSharedListOpt = true;
    m_N3dsEnableVSync = false;
    m_UiUse16BitDepthBuffer = false;
    m_IgnoreAlphaClear = false;
    m_XboxOneResolution = 0;
    m_XboxOneCodeLoggingLevel = 0;
    m_XboxOneLoggingLevel = 1;
    m_VideoMemoryForVertexBuffers = 0;
    m_Psp2PowerMode = 0;
    m_Psp2AcquireBGM = true;
    m_WiiUTVResolution = 0;
    m_WiiUGamePadMSAA = 1;
    m_WiiUSupportsNunchuk = false;
    m_WiiUSupportsClassicController = false;
    m_WiiUSupportsBalanceBoard = false;
    m_WiiUSupportsMotionPlus = false;
    m_WiiUSupportsProController = false;
    m_WiiUAllowScreenCapture = true;
    m_WiiUControllerCount = 0;
    m_BundleIdentifier = "com.Company.ProductName";
    m_BundleVersion = "1.0";
    m_MetroInputSource = 0;
    m_HolographicPauseOnTrackingLoss = true;
    m_XboxOneDisableKinectGpuReservation = false;
    m_ProtectGraphicsMemory = false;
    m_CloudEnabled = false;
}

void PlayerSettings::FixStackTraceTypes()
{
    // Entries that exist keep their modes; new ones get the script stack trace.
    m_StackTraceTypes.resize(kStackTraceTypeCount, kStackTraceLogScriptOnly);
}

void PlayerSettings::CheckConsistency()
{
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    else if (m_ActiveColorSpace >= 2)
        m_ActiveColorSpace = 1;
    FixStackTraceTypes();
}

void PlayerSettings::AwakeAfterLoad(int32_t mode)
{
    // Modes 1 and 2 are the loads of the running player (not a reload of data already applied).
    if ((mode == 1 || mode == 2) && s_Hooks.hasGraphicsDevice != nullptr && s_Hooks.hasGraphicsDevice())
        ApplyDefaultCursor();
    FixStackTraceTypes();
    for (int type = 0; type < kStackTraceTypeCount; ++type)
        SetStackTraceLogType(static_cast<LogType>(type), static_cast<StackTraceLogType>(m_StackTraceTypes[type]));
}

void PlayerSettings::ApplyDefaultCursor()
{
    if (s_Hooks.setCursor == nullptr)
        return;
    Object* texture = m_DefaultCursor.Resolve();
    if (texture == nullptr)
        return;
    // Only a texture can be a cursor; with no texture class in the build nothing is one.
    const RTTI* textureType = TypeManager::Get().ClassNameToRTTI("Texture2D", false);
    if (textureType == nullptr || !texture->IsDerivedFrom(textureType))
        return;
    s_Hooks.setCursor(texture, m_CursorHotspot);
}

bool PlayerSettings::GetAutoRotationAllowed(int orientation) const
{
    if (orientation < 0 || orientation > 3)
    {
        LogErrorMessage("orientation out of range");
        return false;
    }
    return m_AllowedAutorotate[orientation];
}

template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(10);
    transfer.Transfer(m_ProductGUID, "productGUID");
    transfer.Transfer(m_AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(m_DefaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(m_TargetDevice, "targetDevice");
    transfer.Transfer(m_UseOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(m_AccelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(m_CompanyName, "companyName");
    transfer.Transfer(m_ProductName, "productName");
    transfer.TransferWithTypeString(m_DefaultCursor, "defaultCursor", "PPtr<Texture2D>");
    transfer.Transfer(m_CursorHotspot, "cursorHotspot", kFlowStyleFlag);
    m_SplashScreenSettings.Transfer(transfer);
    transfer.TransferWithTypeString(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen",
                                    "PPtr<Texture2D>");
    transfer.Transfer(m_DefaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(m_DefaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(m_DefaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(m_DefaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Align();
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(m_IosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(m_AndroidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(m_TizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    transfer.Transfer(m_IosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(m_DisplayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(m_IosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(m_AllowedAutorotate[0], "allowedAutorotateToPortrait");
    transfer.Transfer(m_AllowedAutorotate[1], "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(m_AllowedAutorotate[2], "allowedAutorotateToLandscapeRight");
    transfer.Transfer(m_AllowedAutorotate[3], "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(m_UseOSAutorotation, "useOSAutorotation");
    transfer.Transfer(m_Use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(m_DisableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(m_DefaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(m_DefaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(m_RunInBackground, "runInBackground");
    transfer.Transfer(m_CaptureSingleScreen, "captureSingleScreen");
    transfer.Transfer(m_MuteOtherAudioSources, "muteOtherAudioSources");
    transfer.Transfer(m_PrepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(m_SubmitAnalytics, "submitAnalytics");
    transfer.Transfer(m_UsePlayerLog, "usePlayerLog");
    transfer.Transfer(m_BakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(m_ForceSingleInstance, "forceSingleInstance");
    transfer.Transfer(m_ResizableWindow, "resizableWindow");
    transfer.Transfer(m_Reserved, "reserved");
    transfer.Transfer(m_GpuSkinning, "gpuSkinning");
    transfer.Transfer(m_GraphicsJobs, "graphicsJobs");
    transfer.Transfer(m_XboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(m_XboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(m_XboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(m_XboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(m_XboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(m_VisibleInBackground, "visibleInBackground");
    transfer.Transfer(m_AllowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(m_MacFullscreenMode, "macFullscreenMode");
    // Mode 0 was withdrawn; data that still holds it gets the nearest mode.
    if (m_MacFullscreenMode == 0)
        m_MacFullscreenMode = 1;
    transfer.Transfer(m_D3D9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(m_D3D11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(m_XboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(m_XboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(m_XboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(m_XboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(m_N3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(m_N3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(m_N3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(m_UiUse16BitDepthBuffer, "uiUse16BitDepthBuffer");
    transfer.Transfer(m_IgnoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(m_XboxOneResolution, "xboxOneResolution");
    transfer.Transfer(m_XboxOneCodeLoggingLevel, "xboxOneCodeLoggingLevel");
    transfer.Transfer(m_XboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(m_VideoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(m_Psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(m_Psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(m_WiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(m_WiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(m_WiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(m_WiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(m_WiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(m_WiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(m_WiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(m_WiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(m_WiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(m_BundleIdentifier, "bundleIdentifier");
    transfer.Transfer(m_BundleVersion, "bundleVersion");
    transfer.Transfer(m_PreloadedAssets, "preloadedAssets");
    transfer.Transfer(m_MetroInputSource, "metroInputSource");
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(m_XboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    transfer.Transfer(m_ProtectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    transfer.Align();
    transfer.Transfer(m_CloudProjectId, "cloudProjectId");
    transfer.Transfer(m_ProjectName, "projectName");
    transfer.Transfer(m_OrganizationId, "organizationId");
    transfer.Transfer(m_CloudEnabled, "cloudEnabled");
}

PlayerSettings* GetPlayerSettings()
{
    return static_cast<PlayerSettings*>(GetGlobalManager(ManagerContext::kPlayerSettings));
}

IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

// ---- Splash-screen settings (streamed inside the player settings) --------------------------------

SplashScreenSettings::SplashScreenSettings(PlayerSettings* owner) : m_Owner(owner)
{
    Reset();
}

void SplashScreenSettings::Reset()
{
    m_SplashScreenBackgroundColor = ColorRGBAf(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
    m_ShowQuellinSplashScreen = true;
    m_ShowQuellinSplashLogo = true;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenAnimation = 1;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundPortraitUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundLandscape = PPtr<Object>();
    m_SplashScreenBackgroundPortrait = PPtr<Object>();
    m_VirtualRealitySplashScreen = PPtr<Object>();
}
