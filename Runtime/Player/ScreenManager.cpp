#include "Runtime/Player/ScreenManager.h"

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Textures/LowerResBlitTexture.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;
} // namespace

ScreenManager::ScreenManager() = default;

ScreenManager::~ScreenManager() = default;

void ScreenManager::RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::ApplyRequestedResolution()
{
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullScreen == -1 &&
        m_RequestedRefreshRate == -1)
        return false;
    const ScreenResolutionRequest request = PendingOrCurrentResolution();
    SetResolutionDirect(request.width, request.height, request.fullScreen, request.refreshRate);
    m_RequestedWidth = -1;
    m_RequestedHeight = -1;
    m_RequestedFullScreen = -1;
    m_RequestedRefreshRate = -1;
    return true;
}

ScreenManager::ScreenResolutionRequest ScreenManager::PendingOrCurrentResolution() const
{
    // A size of 0 or less, or a -1, is no request: the current value stays.
    ScreenResolutionRequest request;
    request.width = m_RequestedWidth > 0 ? m_RequestedWidth : GetWidth();
    request.height = m_RequestedHeight > 0 ? m_RequestedHeight : GetHeight();
    request.fullScreen =
        m_RequestedFullScreen != -1 ? (m_RequestedFullScreen == 1 ? 1 : 0) : (GetIsFullScreen() ? 1 : 0);
    request.refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    return request;
}

bool ScreenManager::SetResolutionDirect(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate)
{
    return false;
}

std::vector<ScreenResolution> ScreenManager::GetResolutions() const
{
    return {};
}

ScreenResolution ScreenManager::GetCurrentResolution() const
{
    ScreenResolution resolution;
    resolution.width = GetWidth();
    resolution.height = GetHeight();
    resolution.refreshRate = 0;
    return resolution;
}

void ScreenManager::SetIsFocused(bool focused)
{
    m_Focused = focused;
    // Focus changes refresh what the cursor shows, never what the scripts asked for.
    const bool cursorVisible = m_CursorVisible;
    if (GetShowCursor())
        SetShowCursor(GetCursorLockMode() != 1);
    else
        SetShowCursor(false);
    m_CursorVisible = cursorVisible;
}

void ScreenManager::RequestCurrentResolution()
{
    const ScreenResolutionRequest request = PendingOrCurrentResolution();
    RequestResolution(request.width, request.height, request.fullScreen, request.refreshRate);
}

void ScreenManager::RequestOrientation(int32_t orientation)
{
    if (orientation < kPortrait || orientation > kAutoRotation)
    {
        LogErrorMessage(FormatString("Screen orientation %d is not one of 1-5; the request is ignored.", orientation));
        return;
    }
    m_RequestedOrientation = orientation;
}

void ScreenManager::SetScreenOrientation(int32_t orientation)
{
    m_CurrentOrientation = orientation;
}

void ScreenManager::SetAllowedOrientation(uint32_t bits, bool allowed)
{
    if (allowed)
        m_AllowedOrientations |= bits;
    else
        m_AllowedOrientations &= ~bits;
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetCursorLockMode(0);
}

bool ScreenManager::IsOrientationAllowed(int32_t orientation) const
{
    if (orientation < 1 || orientation > 32)
        return false;
    return (m_AllowedOrientations >> (orientation - 1)) & 1u;
}

void ScreenManager::ApplyStartupOrientationFromPlayerSettings()
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return;
    SetAllowedOrientationsFromPlayerSettings();
    RequestDefaultOrientation(settings->GetDefaultScreenOrientation());
}

void ScreenManager::SetAllowedOrientationsFromPlayerSettings()
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return;
    // Portrait, portrait upside down, landscape right, landscape left.
    const uint32_t kBits[4] = {1u, 2u, 8u, 4u};
    for (int index = 0; index < 4; ++index)
        SetAllowedOrientation(kBits[index], settings->GetAutoRotationAllowed(index));
}

void ScreenManager::RequestDefaultOrientation(int32_t defaultScreenOrientation)
{
    switch (defaultScreenOrientation)
    {
        case 0: RequestOrientation(kPortrait); break;
        case 1: RequestOrientation(kPortraitUpsideDown); break;
        case 2: RequestOrientation(kLandscapeRight); break;
        case 3: RequestOrientation(kLandscapeLeft); break;
        case 4: RequestOrientation(kAutoRotation); break;
        default: break;
    }
}

Object* ScreenManager::GetLowerResBlitTexture()
{
    if (m_LowerResBlitTextureID != 0)
    {
        if (Object* texture = Object::IDToPointer(m_LowerResBlitTextureID))
            return texture;
        m_LowerResBlitTextureID = 0;
    }
    // The blit texture is a texture to the object model: nothing to make before that class is.
    if (TypeManager::Get().ClassNameToRTTI("Texture", false) == nullptr)
        return nullptr;
    LowerResBlitTexture* texture = CreateLowerResBlitTexture();
    if (texture == nullptr)
        return nullptr;
    m_LowerResBlitTextureID = texture->GetInstanceID();
    return texture;
}

ScreenManager* GetScreenManager()
{
    return s_ScreenManager;
}

void SetScreenManager(ScreenManager* manager)
{
    s_ScreenManager = manager;
}
