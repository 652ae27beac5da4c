#pragma once
// SplashScreenSettings: the start-up splash screen's description, a member record of the player
// settings streamed inline among its fields (no node of its own): whether it is shown, the
// background colour and images, the zoom animation, the logo style and the ordered logo list.
//
//     const SplashScreenSettings& splash = GetPlayerSettings()->GetSplashScreenSettings();
//     if (splash.GetShowSplashScreen())
//         for (const SplashScreenLogo& logo : splash.m_SplashScreenLogos) ...
//
// Every transfer kind leaves the two background aspects non-negative. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Serialize/TransferBase.h"

class PlayerSettings;

// One logo: a Sprite (by instance identifier, 0 for none) shown for `duration` seconds.
struct SplashScreenLogo
{
    PPtr<Object> logo;
    float duration = 0.0f;

    static const char* GetTypeString() { return "SplashScreenLogo"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    // Reference (4 + 8) and float.
    static constexpr size_t MinimumSerializedSize() { return 16; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(logo, "logo", "PPtr<Sprite>");
        transfer.Transfer(duration, "duration");
        transfer.Align();
    }
};

class SplashScreenSettings
{
public:
    explicit SplashScreenSettings(PlayerSettings* owner);

    // Every field but the logo list back to its default.
    void Reset();
    bool GetShowSplashScreen() const { return m_ShowQuellinSplashScreen; }
    PlayerSettings* GetOwner() const { return m_Owner; }

    // Streams the fields in their stored order, then clamps the two aspects (every kind).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ColorRGBAf m_SplashScreenBackgroundColor;
    bool m_ShowQuellinSplashScreen;
    bool m_ShowQuellinSplashLogo;
    float m_SplashScreenOverlayOpacity;
    // 0 no zoom, 1 fixed speeds (0.2 background, 0.6 logos), 2 the two zoom fields below.
    int32_t m_SplashScreenAnimation;
    // 0 the first colour scheme for logos, anything else the second.
    int32_t m_SplashScreenLogoStyle;
    int32_t m_SplashScreenDrawMode;
    float m_SplashScreenBackgroundAnimationZoom;
    float m_SplashScreenLogoAnimationZoom;
    float m_SplashScreenBackgroundLandscapeAspect;
    float m_SplashScreenBackgroundPortraitAspect;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos;
    // Texture2D references (0 for none).
    PPtr<Object> m_SplashScreenBackgroundLandscape;
    PPtr<Object> m_SplashScreenBackgroundPortrait;
    PPtr<Object> m_VirtualRealitySplashScreen;

private:
    PlayerSettings* m_Owner;
};

template<class TransferFunction>
void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    transfer.Transfer(m_ShowQuellinSplashScreen, "m_ShowQuellinSplashScreen");
    transfer.Transfer(m_ShowQuellinSplashLogo, "m_ShowQuellinSplashLogo");
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    transfer.Transfer(m_SplashScreenAnimation, "m_SplashScreenAnimation");
    transfer.Transfer(m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    // A negative aspect would flip the background image.
    if (m_SplashScreenBackgroundLandscapeAspect < 0.0f)
        m_SplashScreenBackgroundLandscapeAspect = 0.0f;
    if (m_SplashScreenBackgroundPortraitAspect < 0.0f)
        m_SplashScreenBackgroundPortraitAspect = 0.0f;
    transfer.TransferWithTypeString(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape",
                                    "PPtr<Texture2D>");
    transfer.TransferWithTypeString(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait",
                                    "PPtr<Texture2D>");
    transfer.TransferWithTypeString(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen", "PPtr<Texture2D>");
}
