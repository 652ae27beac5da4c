#include "Kits/Packages/Social/SocialSdk.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ScriptAPI/Debug.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Social
{
using System::String;

namespace
{
// The shortest text that reads back as the same float.
std::string FloatText(float value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    for (int digits = 1; digits <= 9; ++digits)
    {
        std::snprintf(buf, sizeof buf, "%.*g", digits, double(value));
        if (std::strtof(buf, nullptr) == value)
            break;
    }
    return buf;
}

std::string ValueText(const Ref<System::Object>& value)
{
    if (value == nullptr)
        return "null";
    if (scriptrt::CanUnboxAs(value->GetClassInfo(), scriptrt::ClassOf<float>()))
        return FloatText(scriptrt::Unbox<float>(value));
    return value->ToString()->ToUTF8();
}
} // namespace

void SocialSdk::Init(Ref<InitDelegate> onInitComplete, Ref<HideGameDelegate> onHideGame)
{
    Statics& s = S();
    if (s.initialized)
    {
        QuellinEngine::Debug::LogWarning("[social] already initialised"_s);
        return;
    }
    s.initialized = true;
    s.onInitComplete = onInitComplete;
    s.onHideGame = onHideGame;
    QuellinEngine::Debug::Log("[social] initialised"_s);
    if (onInitComplete != nullptr)
        onInitComplete->Invoke();
}

void SocialSdk::ActivateApp()
{
    Statics& s = S();
    if (!s.initialized)
    {
        QuellinEngine::Debug::LogWarning("[social] activation before initialisation is ignored"_s);
        return;
    }
    s.activated = true;
    QuellinEngine::Debug::Log("[social] app activated"_s);
}

Ref<String> SocialSdk::EventLine(Ref<String> name, System::Nullable<float> valueToSum, Ref<Parameters> parameters)
{
    std::string line = "[social] event " + (name == nullptr ? std::string() : name->ToUTF8());
    if (valueToSum.get_HasValue())
        line += " sum " + FloatText(valueToSum.get_Value());
    if (parameters != nullptr)
        for (auto entry : *parameters)
            line += " " + (entry.Key == nullptr ? std::string() : entry.Key->ToUTF8()) + "=" + ValueText(entry.Value);
    return String::FromUTF8(line.c_str());
}

void SocialSdk::LogAppEvent(Ref<String> name, System::Nullable<float> valueToSum, Ref<Parameters> parameters)
{
    if (String::IsNullOrEmpty(name))
        scriptrt::Throw(System::ArgumentException::New("An app event needs a name"_s, "logEvent"_s));
    Statics& s = S();
    if (!s.initialized)
    {
        QuellinEngine::Debug::LogWarning(
            String::Concat("[social] an app event before initialisation is dropped: "_s, name));
        return;
    }
    ++s.eventCount;
    QuellinEngine::Debug::Log(EventLine(name, valueToSum, parameters));
}

void SocialSdk::Reset()
{
    S() = Statics();
}
} // namespace Social

SCRIPT_REFLECT(Social::SocialSdk, "Social", SCRIPT_METHOD(Init), SCRIPT_PROPERTY(IsInitialized),
               SCRIPT_PROPERTY(IsLoggedIn), SCRIPT_METHOD(ActivateApp), SCRIPT_METHOD(LogAppEvent),
               SCRIPT_METHOD(EventLine), SCRIPT_METHOD(Reset), SCRIPT_STATIC_FIELD(initialized),
               SCRIPT_STATIC_FIELD(activated), SCRIPT_STATIC_FIELD(eventCount), SCRIPT_STATIC_FIELD(onInitComplete),
               SCRIPT_STATIC_FIELD(onHideGame));
