#include "Runtime/Textures/Splash/SplashScreenSequence.h"

#include <algorithm>

#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Textures/Sprites/Sprite.h"

namespace
{
struct SplashSequence
{
    SplashScreenState state = kSplashNotStarted;
    double startTime = 0;
    double lastStepTime = 0;
    double currentDuration = 0;
    int64_t logoIndex = 0;
    int32_t engineSprite = 0; // instance identifier of the engine's splash sprite
};

SplashSequence s_Splash;
SplashClockFunction* s_Clock = nullptr;

const char* const kEngineSplashResource = "QuellinSplash-cube.png";

double Now()
{
    return s_Clock != nullptr ? s_Clock() : 0.0;
}

const SplashScreenSettings* Settings()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? &settings->GetSplashScreenSettings() : nullptr;
}
} // namespace

void SetSplashScreenClock(SplashClockFunction* clock)
{
    s_Clock = clock;
}

bool IsSplashScreenEnabled()
{
    const SplashScreenSettings* settings = Settings();
    return settings != nullptr && settings->m_ShowQuellinSplashScreen;
}

void BeginSplashScreen()
{
    s_Splash.state = kSplashShowingLogos;
    s_Splash.startTime = s_Splash.lastStepTime = Now();
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    Object* sprite = resources != nullptr ? resources->GetResource(TypeOf<Sprite>(), kEngineSplashResource) : nullptr;
    // Without the engine's sprite (the lookup has logged it) the project's logos still keep their
    // times; only a list entry naming the engine's sprite cannot be told apart.
    s_Splash.engineSprite = sprite != nullptr ? sprite->GetInstanceID() : 0;
    s_Splash.logoIndex = 0;
    const SplashScreenSettings* settings = Settings();
    if (!ShowSplashLogo(0) && settings != nullptr && settings->m_ShowQuellinSplashLogo)
        ShowEngineSplashLogo(nullptr);
}

bool ShowSplashLogo(int64_t index)
{
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr || index < 0 || uint64_t(index) >= settings->m_SplashScreenLogos.size())
        return false;
    const SplashScreenLogo& logo = settings->m_SplashScreenLogos[size_t(index)];
    if (s_Splash.engineSprite != 0 && logo.logo.GetInstanceID() == s_Splash.engineSprite)
    {
        ShowEngineSplashLogo(&logo.duration);
        return true;
    }
    s_Splash.currentDuration = std::max(double(logo.duration), 2.0);
    return true;
}

void ShowEngineSplashLogo(const float* entryDuration)
{
    s_Splash.currentDuration = std::max(entryDuration != nullptr ? double(*entryDuration) : 0.0, 2.0);
}

void UpdateSplashScreen()
{
    if (s_Splash.state == kSplashNotStarted)
        BeginSplashScreen();
    if (s_Splash.state == kSplashDone)
        return;
    const double now = Now();
    if (float(now - s_Splash.lastStepTime) < s_Splash.currentDuration)
        return;
    if (s_Splash.state == kSplashShowingLogos)
    {
        ++s_Splash.logoIndex;
        if (!ShowSplashLogo(s_Splash.logoIndex))
        {
            s_Splash.state = kSplashClosing;
            s_Splash.currentDuration = 0.5;
        }
    }
    else if (s_Splash.state == kSplashClosing)
        s_Splash.state = kSplashDone;
    s_Splash.lastStepTime = now;
}

bool IsSplashScreenDone()
{
    if (s_Splash.state == kSplashNotStarted)
        return !IsSplashScreenEnabled();
    UpdateSplashScreen();
    return s_Splash.state == kSplashDone;
}

SplashScreenState GetSplashScreenState()
{
    return s_Splash.state;
}

double GetSplashScreenCurrentDuration()
{
    return s_Splash.currentDuration;
}

void ResetSplashScreen()
{
    s_Splash = SplashSequence();
}
