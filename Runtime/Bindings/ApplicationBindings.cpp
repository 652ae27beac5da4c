// Internal calls of QuellinEngine.Application that the object model, the asset layer and the
// device information answer, the native log listener behind Application's log-message events,
// and QuellinEngine.AndroidJNIHelper's debug switch.
#include <string>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/DeviceInformation.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptLogging.h"

namespace
{
const int32_t kPlatformIPhonePlayer = 8;
const char kEngineVersionText[] = "5.5.0p2";

void Application_SetLogCallbackDefined(bool defined)
{
    SetScriptLogListenerDefined(defined);
}

bool Application_get_isPlaying()
{
    return IsWorldPlaying();
}

bool Application_get_isEditor()
{
    return false;
}

int32_t Application_get_platform()
{
    return kPlatformIPhonePlayer;
}

bool Application_get_isWebPlayer()
{
    const int32_t platform = Application_get_platform();
    return platform == 3 || platform == 5;
}

ScriptingStringPtr Application_get_dataPath()
{
    return ScriptingStringNew(Application::GetDataPath().c_str());
}

ScriptingStringPtr Application_get_persistentDataPath()
{
    return ScriptingStringNew(Application::GetPersistentDataPath().c_str());
}

ScriptingStringPtr Application_get_temporaryCachePath()
{
    return ScriptingStringNew(Application::GetTemporaryCachePath().c_str());
}

void Application_Internal_ExternalCall(ScriptingStringPtr script)
{
    const std::string line = std::string("External Call: ") + ScriptingStringArgument(script).c_str();
    LogMessage(line.c_str(), 0, "", 0, kLogModeLog, 0);
}

ScriptingStringPtr Application_get_quellinVersion()
{
    return ScriptingStringNew(kEngineVersionText);
}

ScriptingStringPtr Application_get_productName()
{
    PlayerSettings* settings = GetPlayerSettings();
    return ScriptingStringNew(settings != nullptr ? settings->GetProductName().c_str() : "");
}

ScriptingStringPtr Application_get_companyName()
{
    PlayerSettings* settings = GetPlayerSettings();
    return ScriptingStringNew(settings != nullptr ? settings->GetCompanyName().c_str() : "");
}
int32_t Application_get_systemLanguage()
{
    return GetSystemLanguage();
}

// -reachability wifi|carrier|none answers for the whole run instead of the machine's interfaces,
// so online runs and tests do not depend on them.
int32_t Application_get_internetReachability()
{
    const std::string value = GetFirstValueForCommandLineArgument("reachability");
    if (value == "wifi")
        return 2;
    if (value == "carrier")
        return 1;
    if (value == "none")
        return 0;
    static bool warned = false;
    if (!value.empty() && !warned)
    {
        warned = true;
        LogWarningMessage("-reachability takes wifi, carrier or none; the interfaces answer");
    }
    return GetInternetReachability();
}

// There is no Java side on this platform: the debug switch has nothing to change.
void AndroidJNIHelper_set_debug(bool)
{
}
} // namespace

void RegisterApplicationInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Application::SetLogCallbackDefined", &Application_SetLogCallbackDefined);
    RegisterInternalCall("QuellinEngine.Application::get_isPlaying", &Application_get_isPlaying);
    RegisterInternalCall("QuellinEngine.Application::get_isEditor", &Application_get_isEditor);
    RegisterInternalCall("QuellinEngine.Application::get_isWebPlayer", &Application_get_isWebPlayer);
    RegisterInternalCall("QuellinEngine.Application::get_platform", &Application_get_platform);
    RegisterInternalCall("QuellinEngine.Application::get_dataPath", &Application_get_dataPath);
    RegisterInternalCall("QuellinEngine.Application::get_persistentDataPath", &Application_get_persistentDataPath);
    RegisterInternalCall("QuellinEngine.Application::get_temporaryCachePath", &Application_get_temporaryCachePath);
    RegisterInternalCall("QuellinEngine.Application::Internal_ExternalCall", &Application_Internal_ExternalCall);
    RegisterInternalCall("QuellinEngine.Application::get_quellinVersion", &Application_get_quellinVersion);
    RegisterInternalCall("QuellinEngine.Application::get_productName", &Application_get_productName);
    RegisterInternalCall("QuellinEngine.Application::get_companyName", &Application_get_companyName);
    RegisterInternalCall("QuellinEngine.Application::get_systemLanguage", &Application_get_systemLanguage);
    RegisterInternalCall("QuellinEngine.Application::get_internetReachability", &Application_get_internetReachability);
    RegisterInternalCall("QuellinEngine.AndroidJNIHelper::set_debug", &AndroidJNIHelper_set_debug);
}
