#include "ScriptAPI/Application.h"

#include <string>

#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Box.h"
#include "scriptrt/Class.h"
#include "scriptrt/Failures.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
// Texts of the host-call conversion.
const char16_t kNullLiteral[] = u"null";
const char16_t kArgumentSeparator[] = u",";
const char16_t kListOpen[] = u"[";
const char16_t kListClose[] = u"]";
const char16_t kEscapedQuote[] = u"'\\\"'";
const struct
{
    const char16_t* from;
    const char16_t* to;
} kEscapes[] = {
    {u"\\", u"\\\\"}, {u"\"", u"\\\""}, {u"\n", u"\\n"}, {u"\r", u"\\r"}, {u"\t", u"\\t"}, {u"\u2028", u"\\u2028"},
};

std::u16string Quoted(std::u16string_view text)
{
    std::u16string out = u"\"";
    for (char16_t c : text)
    {
        bool replaced = false;
        for (const auto& escape : kEscapes)
            if (escape.from[0] == c)
            {
                out += escape.to;
                replaced = true;
                break;
            }
        if (!replaced)
            out += c;
    }
    out += u"\"";
    return out;
}

std::u16string ElementText(System::Array* array, int64_t index);

std::u16string ValueText(Ref<System::Object> value)
{
    if (value.object() == nullptr)
        return kNullLiteral;
    const scriptrt::ClassInfo* klass = value->GetClassInfo();
    if (klass->typeCode == scriptrt::kTypeString)
        return Quoted(scriptrt::Cast<System::String>(value)->View());
    if (klass->IsArray())
    {
        auto* array = static_cast<System::Array*>(value.object());
        std::u16string out = kListOpen;
        for (int64_t i = 0; i < array->get_LongLength(); ++i)
        {
            if (i != 0)
                out += kArgumentSeparator;
            out += ElementText(array, i);
        }
        out += kListClose;
        return out;
    }
    if (klass->typeCode == scriptrt::kTypeChar && !klass->IsEnum())
    {
        const char16_t c = scriptrt::Unbox<char16_t>(value);
        if (c == u'"')
            return kEscapedQuote;
        return std::u16string(u"\"") + c + u"\"";
    }
    // Numbers (invariant text) and everything else go through their text form; only the small
    // integers and floating-point values are left unquoted.
    const std::u16string text = value->ToString().object() ? std::u16string(value->ToString()->View()) : u"";
    if (klass->IsEnum())
        return Quoted(text);
    switch (klass->typeCode)
    {
        case scriptrt::kTypeI4:
        case scriptrt::kTypeU4:
        case scriptrt::kTypeI2:
        case scriptrt::kTypeU2:
        case scriptrt::kTypeU1:
        case scriptrt::kTypeR4:
        case scriptrt::kTypeR8: return text;
        default: return Quoted(text);
    }
}

std::u16string ElementText(System::Array* array, int64_t index)
{
    const scriptrt::ClassInfo* element = array->ElementClass();
    void* address = array->ElementAddress(index);
    if (!element->IsValueType())
        return ValueText(Ref<System::Object>(*static_cast<System::Object**>(address)));
    return ValueText(Ref<System::Object>(scriptrt::BoxValue(element, address)));
}

bool IsMobilePlatformValue(int32_t platform)
{
    switch (platform)
    {
        case 8:
        case 11:
        case 18:
        case 19:
        case 20:
        case 23: return true;
        default: return false;
    }
}
} // namespace

Application::Statics& Application::S()
{
    static Statics statics;
    return statics;
}

void Application::Quit()
{
    SCRIPT_ICALL("QuellinEngine.Application::Quit()", void())();
}

void Application::Quit(int32_t exitCode)
{
    // One registered name per call: the status form has a name of its own.
    SCRIPT_ICALL("QuellinEngine.Application::QuitWithStatus(System.Int32)", void(int32_t))(exitCode);
}

void Application::OpenURL(scriptrt::Ref<System::String> url)
{
    SCRIPT_ICALL("QuellinEngine.Application::OpenURL(System.String)", void(scriptrt::Ref<System::String>))(url);
}

bool Application::get_isPlaying()
{
    return SCRIPT_ICALL("QuellinEngine.Application::get_isPlaying()", bool())();
}

bool Application::get_isEditor()
{
    return SCRIPT_ICALL("QuellinEngine.Application::get_isEditor()", bool())();
}

bool Application::get_isWebPlayer()
{
    return SCRIPT_ICALL("QuellinEngine.Application::get_isWebPlayer()", bool())();
}

int32_t Application::get_platform()
{
    return SCRIPT_ICALL("QuellinEngine.Application::get_platform()", int32_t())();
}

bool Application::IsMobilePlatform(int32_t platform)
{
    return IsMobilePlatformValue(platform);
}

void Application::set_runInBackground(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Application::set_runInBackground(System.Boolean)", void(bool))(value);
}

Ref<System::String> Application::get_dataPath()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.Application::get_dataPath()", System::String * ())());
}

Ref<System::String> Application::get_persistentDataPath()
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.Application::get_persistentDataPath()", System::String * ())());
}

Ref<System::String> Application::get_temporaryCachePath()
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.Application::get_temporaryCachePath()", System::String * ())());
}

Ref<System::String> Application::get_quellinVersion()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.Application::get_quellinVersion()", System::String * ())());
}

Ref<System::String> Application::get_productName()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.Application::get_productName()", System::String * ())());
}

Ref<System::String> Application::get_companyName()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.Application::get_companyName()", System::String * ())());
}

void Application::set_targetFrameRate(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.Application::set_targetFrameRate(System.Int32)", void(int32_t))(value);
}

void Application::set_backgroundLoadingPriority(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.Application::set_backgroundLoadingPriority(QuellinEngine.ThreadPriority)",
                 void(int32_t))
    (value);
}

SystemLanguage Application::get_systemLanguage()
{
    return SystemLanguage(SCRIPT_ICALL("QuellinEngine.Application::get_systemLanguage()", int32_t())());
}

NetworkReachability Application::get_internetReachability()
{
    return NetworkReachability(SCRIPT_ICALL("QuellinEngine.Application::get_internetReachability()", int32_t())());
}

Ref<System::String> Application::ObjectToJSString(Ref<System::Object> value)
{
    return System::String::FromUTF16(ValueText(value));
}

Ref<System::String> Application::BuildInvocationForArguments(Ref<System::String> functionName,
                                                             Ref<scriptrt::Array<Ref<System::Object>>> args)
{
    std::u16string out = functionName.object() ? std::u16string(functionName->View()) : u"";
    out += u"(";
    const int32_t count = args.object() ? args->get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (i != 0)
            out += kArgumentSeparator;
        out += ValueText((*args)[i]);
    }
    out += u")";
    out += u";";
    return System::String::FromUTF16(out);
}

void Application::ExternalCall(Ref<System::String> functionName, Ref<scriptrt::Array<Ref<System::Object>>> args)
{
    Internal_ExternalCall(BuildInvocationForArguments(functionName, args));
}

void Application::ExternalEval(Ref<System::String> script)
{
    const std::u16string_view text = script->View();
    if (!text.empty() && text.back() != u';')
        script = System::String::FromUTF16(std::u16string(text) + u";");
    Internal_ExternalCall(script);
}

void Application::Internal_ExternalCall(Ref<System::String> script)
{
    SCRIPT_ICALL("QuellinEngine.Application::Internal_ExternalCall(System.String)", void(System::String*))
    (script.get());
}

void Application::add_logMessageReceived(Ref<LogCallback> handler)
{
    Statics& statics = S();
    statics.s_LogCallbackHandler = LogCallback::Combine(statics.s_LogCallbackHandler, handler);
    SetLogCallbackDefined(true);
}

void Application::remove_logMessageReceived(Ref<LogCallback> handler)
{
    Statics& statics = S();
    statics.s_LogCallbackHandler = LogCallback::Remove(statics.s_LogCallbackHandler, handler);
}

void Application::add_logMessageReceivedThreaded(Ref<LogCallback> handler)
{
    Statics& statics = S();
    statics.s_LogCallbackHandlerThreaded = LogCallback::Combine(statics.s_LogCallbackHandlerThreaded, handler);
    SetLogCallbackDefined(true);
}

void Application::remove_logMessageReceivedThreaded(Ref<LogCallback> handler)
{
    Statics& statics = S();
    statics.s_LogCallbackHandlerThreaded = LogCallback::Remove(statics.s_LogCallbackHandlerThreaded, handler);
}

void Application::CallLogCallback(Ref<System::String> condition, Ref<System::String> stackTrace, LogType type,
                                  bool invokedOnMainThread)
{
    // Read each slot once: another thread may be subscribing meanwhile.
    if (invokedOnMainThread)
    {
        Ref<LogCallback> handler = S().s_LogCallbackHandler;
        if (handler.object() != nullptr)
            handler->Invoke(condition, stackTrace, type);
    }
    Ref<LogCallback> threaded = S().s_LogCallbackHandlerThreaded;
    if (threaded.object() != nullptr)
        threaded->Invoke(condition, stackTrace, type);
}

void Application::SetLogCallbackDefined(bool defined)
{
    SCRIPT_ICALL("QuellinEngine.Application::SetLogCallbackDefined(System.Boolean)", void(bool))(defined);
}

void Application::RegisterLogCallback(Ref<LogCallback> handler, bool threaded)
{
    Statics& statics = S();
    if (statics.s_RegisterLogCallbackDeprecated.object() != nullptr)
    {
        remove_logMessageReceived(statics.s_RegisterLogCallbackDeprecated);
        remove_logMessageReceivedThreaded(statics.s_RegisterLogCallbackDeprecated);
    }
    statics.s_RegisterLogCallbackDeprecated = handler;
    if (handler.object() != nullptr)
    {
        if (threaded)
            add_logMessageReceivedThreaded(handler);
        else
            add_logMessageReceived(handler);
    }
}
Ref<System::String> Application::get_loadedLevelName()
{
    return SceneManagement::SceneManager::GetActiveScene().get_name();
}

void Application::LoadLevel(Ref<System::String> name)
{
    SceneManagement::SceneManager::LoadScene(name, SceneManagement::LoadSceneMode::Single);
}

void Application::LoadLevelAdditive(Ref<System::String> name)
{
    SceneManagement::SceneManager::LoadScene(name, SceneManagement::LoadSceneMode::Additive);
}

Ref<AsyncOperation> Application::LoadLevelAsync(Ref<System::String> name)
{
    return SceneManagement::SceneManager::LoadSceneAsync(name, SceneManagement::LoadSceneMode::Single);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Application, "QuellinEngine", SCRIPT_PRIVATE_STATIC_FIELD(s_LogCallbackHandler),
               SCRIPT_PRIVATE_STATIC_FIELD(s_LogCallbackHandlerThreaded),
               SCRIPT_PRIVATE_STATIC_FIELD(s_RegisterLogCallbackDeprecated), SCRIPT_METHOD_SIG(Quit, void()),
               SCRIPT_METHOD_SIG(Quit, void(int32_t)), SCRIPT_PROPERTY(isPlaying), SCRIPT_PROPERTY(isEditor),
               SCRIPT_PROPERTY(isWebPlayer), SCRIPT_PROPERTY(platform), SCRIPT_PROPERTY(isMobilePlatform),
               SCRIPT_PROPERTY(runInBackground), SCRIPT_PROPERTY(dataPath), SCRIPT_PROPERTY(persistentDataPath),
               SCRIPT_PROPERTY(temporaryCachePath), SCRIPT_PROPERTY(quellinVersion), SCRIPT_PROPERTY(productName),
               SCRIPT_PROPERTY(companyName), SCRIPT_PROPERTY(targetFrameRate),
               SCRIPT_PROPERTY(backgroundLoadingPriority), SCRIPT_PROPERTY(systemLanguage),
               SCRIPT_PROPERTY(internetReachability), SCRIPT_METHOD(ExternalCall), SCRIPT_METHOD(ExternalEval),
               SCRIPT_METHOD(CallLogCallback), SCRIPT_METHOD(SetLogCallbackDefined),
               SCRIPT_METHOD_SIG(RegisterLogCallback, void(scriptrt::Ref<QuellinEngine::LogCallback>)),
               SCRIPT_PROPERTY(loadedLevelName), SCRIPT_METHOD(LoadLevel), SCRIPT_METHOD(LoadLevelAdditive),
               SCRIPT_METHOD(LoadLevelAsync), SCRIPT_METHOD(OpenURL));
