#include "Game/Foundation/AnalyticsManager.h"

#include "Generated/GameNames.h"
#include "Kits/Packages/Social/SocialSdk.h"
#include "ScriptAPI/Analytics/Analytics.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;
namespace Texts = GameNames::State::Analytics;

namespace
{
// The configured texts as strings, made once (the statics are a collector root).
struct Names
{
    Ref<String> firstKey, secondKey, separator, warning;
    Ref<String> quality, interfaceSize, order, turnEnded, gameOver;
};

const Names& N()
{
    static const Names names = [] {
        Names n;
        n.firstKey = String::FromUTF16(Texts::FirstValueKey);
        n.secondKey = String::FromUTF16(Texts::SecondValueKey);
        n.separator = String::FromUTF16(Texts::DetailSeparator);
        n.warning = String::FromUTF16(Texts::WarningPrefix);
        n.quality = String::FromUTF16(Texts::Events::QualityChanged);
        n.interfaceSize = String::FromUTF16(Texts::Events::InterfaceSizeChanged);
        n.order = String::FromUTF16(Texts::Events::OrderGiven);
        n.turnEnded = String::FromUTF16(Texts::Events::TurnEnded);
        n.gameOver = String::FromUTF16(Texts::Events::GameOver);
        return n;
    }();
    return names;
}

Ref<System::Object> BoxValue(System::Nullable<float> value)
{
    return value.get_HasValue() ? scriptrt::Box(value.get_Value()) : nullptr;
}
} // namespace

Ref<String> AnalyticsManager::FirstKey()
{
    return N().firstKey;
}
Ref<String> AnalyticsManager::SecondKey()
{
    return N().secondKey;
}
Ref<String> AnalyticsManager::DetailSeparator()
{
    return N().separator;
}
Ref<String> AnalyticsManager::WarningPrefix()
{
    return N().warning;
}

void AnalyticsManager::LogEvent(Ref<String> name, System::Nullable<int32_t> value)
{
    System::Nullable<float> first;
    if (value.get_HasValue())
        first = float(value.get_Value());
    get_Instance()->SendEvent(name, first, nullptr);
}

void AnalyticsManager::LogEventValues(Ref<String> name, System::Nullable<float> first, System::Nullable<float> second)
{
    get_Instance()->SendEvent(name, first, second);
}

void AnalyticsManager::LogEventDetail(Ref<String> first, Ref<String> second)
{
    if (second == nullptr)
        return;
    get_Instance()->SendEvent(String::Concat(first, N().separator, second), nullptr, nullptr);
}

void AnalyticsManager::SendEvent(Ref<String> name, System::Nullable<float> first, System::Nullable<float> second)
{
    try
    {
        Ref<Parameters> values = Parameters::New(2);
        values->Add(N().firstKey, BoxValue(first));
        values->Add(N().secondKey, BoxValue(second));
        QuellinEngine::Analytics::Analytics::CustomEvent(name, values);
        if (!Social::SocialSdk::get_IsInitialized())
            return;
        if (first.get_HasValue() && second.get_HasValue())
        {
            Ref<Parameters> both = Parameters::New(2);
            both->Add(N().firstKey, BoxValue(first));
            both->Add(N().secondKey, BoxValue(second));
            Social::SocialSdk::LogAppEvent(name, 0.0f, both);
        }
        else if (first.get_HasValue())
        {
            Ref<Parameters> one = Parameters::New(1);
            one->Add(N().firstKey, BoxValue(first));
            Social::SocialSdk::LogAppEvent(name, 0.0f, one);
        }
        else
            Social::SocialSdk::LogAppEvent(name, nullptr, nullptr);
    }
    catch (scriptrt::Catch<System::Exception> fault)
    {
        QuellinEngine::Debug::LogWarning(String::Concat(N().warning, fault->get_Message()));
    }
}

namespace AnalyticsEvents
{
Ref<String> QualityChanged()
{
    return N().quality;
}
Ref<String> InterfaceSizeChanged()
{
    return N().interfaceSize;
}
Ref<String> OrderGiven()
{
    return N().order;
}
Ref<String> TurnEnded()
{
    return N().turnEnded;
}
Ref<String> GameOver()
{
    return N().gameOver;
}
} // namespace AnalyticsEvents
} // namespace Game

SCRIPT_REFLECT(Game::AnalyticsManager, "Game", SCRIPT_METHOD(LogEvent), SCRIPT_METHOD(LogEventValues),
               SCRIPT_METHOD(LogEventDetail), SCRIPT_METHOD(SendEvent));
