#pragma once
// QuellinEngine.Application: facts about the running player, quitting, the frame-rate target,
// and the log-message events.
//
//     Application::add_logMessageReceivedThreaded(scriptrt::Lambda(
//         [](Ref<String> condition, Ref<String> stackTrace, LogType type) { ... }));  // any thread
//     Application::set_targetFrameRate(30);
//     Application::Quit();          // the player ends after the current frame
//
// The main-thread event only hears messages logged on the main thread; the threaded one hears
// every message, on the thread that logged it, after the main-thread handlers.
#include <cstdint>

#include "ScriptAPI/LogType.h"
#include "scriptrt/Array.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class AsyncOperation;

// The user's first preferred language, as the platform layer derives it.
enum class SystemLanguage : int32_t
{
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};
SCRIPT_ENUM(SystemLanguage, "QuellinEngine", Afrikaans, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech,
            Danish, Dutch, English, Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic,
            Indonesian, Italian, Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian,
            Russian, SerboCroatian, Slovak, Slovenian, Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese,
            ChineseSimplified, ChineseTraditional, Unknown);

enum class NetworkReachability : int32_t
{
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};
SCRIPT_ENUM(NetworkReachability, "QuellinEngine", NotReachable, ReachableViaCarrierDataNetwork,
            ReachableViaLocalAreaNetwork);

// Application.LogCallback: (condition, stackTrace, type).
SCRIPT_DELEGATE(LogCallback, "QuellinEngine",
                void(scriptrt::Ref<System::String>, scriptrt::Ref<System::String>, LogType));

class Application : public System::Object
{
    SCRIPT_CLASS(Application, System::Object);

public:
    using LogCallback = QuellinEngine::LogCallback;

    struct Statics
    {
        Ref<LogCallback> s_LogCallbackHandler;
        Ref<LogCallback> s_LogCallbackHandlerThreaded;
        Ref<LogCallback> s_RegisterLogCallbackDeprecated;
    };
    static Statics& S();

    static void Quit();
    // The same, and the process ends with `exitCode` (2: a start-up choice that cannot be followed).
    static void Quit(int32_t exitCode);
    // Hands the address to the system's browser or the scheme's application; nothing is reported.
    static void OpenURL(scriptrt::Ref<System::String> url);
    static bool get_isPlaying();
    static bool get_isEditor();
    static bool get_isWebPlayer();
    static int32_t get_platform();
    // True for the platform values 8, 11, 18, 19, 20 and 23.
    static bool get_isMobilePlatform() { return IsMobilePlatform(get_platform()); }
    static bool IsMobilePlatform(int32_t platform);
    static void set_runInBackground(bool value);
    static Ref<System::String> get_dataPath();
    static Ref<System::String> get_persistentDataPath();
    static Ref<System::String> get_temporaryCachePath();
    static Ref<System::String> get_quellinVersion();
    static Ref<System::String> get_productName();
    static Ref<System::String> get_companyName();
    static void set_targetFrameRate(int32_t value);
    static void set_backgroundLoadingPriority(int32_t value);
    static SystemLanguage get_systemLanguage();
    // Asked of the system on every read.
    static NetworkReachability get_internetReachability();

    // There is no host page: the call text only reaches the log ("External Call: ...").
    static void ExternalCall(Ref<System::String> functionName, Ref<scriptrt::Array<Ref<System::Object>>> args);
    // The script with ";" appended unless it is empty or already ends with one. Null raises.
    static void ExternalEval(Ref<System::String> script);
    static void Internal_ExternalCall(Ref<System::String> script);
    // The text ExternalCall passes on for one argument.
    static Ref<System::String> ObjectToJSString(Ref<System::Object> value);
    static Ref<System::String> BuildInvocationForArguments(Ref<System::String> functionName,
                                                           Ref<scriptrt::Array<Ref<System::Object>>> args);

    static void add_logMessageReceived(Ref<LogCallback> handler);
    static void remove_logMessageReceived(Ref<LogCallback> handler);
    static void add_logMessageReceivedThreaded(Ref<LogCallback> handler);
    static void remove_logMessageReceivedThreaded(Ref<LogCallback> handler);
    // Called by the native log listener for every log message, on the thread that logged it.
    static void CallLogCallback(Ref<System::String> condition, Ref<System::String> stackTrace, LogType type,
                                bool invokedOnMainThread);
    // True adds the native log listener (once); false removes it.
    static void SetLogCallbackDefined(bool defined);
    // The one legacy handler: replaces the previous one, on the main-thread event.
    static void RegisterLogCallback(Ref<LogCallback> handler) { RegisterLogCallback(handler, false); }
    static void RegisterLogCallback(Ref<LogCallback> handler, bool threaded);
    static void RegisterLogCallbackThreaded(Ref<LogCallback> handler) { RegisterLogCallback(handler, true); }

    // Older level-loading shortcuts over SceneManager (kept for old scripts).
    // The active scene's name.
    static Ref<System::String> get_loadedLevelName();
    static void LoadLevel(Ref<System::String> name);
    static void LoadLevelAdditive(Ref<System::String> name);
    static Ref<AsyncOperation> LoadLevelAsync(Ref<System::String> name);
};
} // namespace QuellinEngine
