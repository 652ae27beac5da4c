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
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class AsyncOperation;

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
