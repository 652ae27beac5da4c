// The small members of the script API: JSON's edge cases, sorting-layer values, the screen's
// resolution record and its text, composite formatting, the inspector attributes, the rule hint
// and delegates made by reflection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "ScriptAPI/Helpers/ReflectionExtensions.h"
#include "ScriptAPI/Helpers/TypeInferenceHintAttribute.h"
#include "ScriptAPI/Helpers/UrlHelper.h"
#include "ScriptAPI/InspectorGapAttribute.h"
#include "ScriptAPI/InspectorTextBoxAttribute.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/SortingLayer.h"
#include "ScriptAPI/StringFormatHelper.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/UnixClock.h"
#include "scriptrt/Box.h"
#include "scriptrt/String.h"

using scriptrt::Ref;

namespace
{
std::string Text(Ref<System::String> s)
{
    return ManagedText(s.object());
}
} // namespace

TEST(ScriptHelpers, JsonOfNothingAndFromNothing)
{
    EXPECT_EQ("", Text(QuellinEngine::JsonUtility::ToJson(nullptr)));
    const Ref<System::Type> type = QuellinEngine::TypeObjectOf<QuellinEngine::Object>();
    EXPECT_EQ(nullptr, QuellinEngine::JsonUtility::FromJson(""_s, type).object());
    EXPECT_EQ(nullptr, QuellinEngine::JsonUtility::FromJson(nullptr, type).object());

    GameObject& crane = MakeGameObject("Crane");
    Ref<System::Object> transform(WrapperOf(crane.GetTransformComponent()));
    EXPECT_EQ("System.ArgumentException: JsonUtility.ToJson does not support engine types.",
              RaisedBy([&] { QuellinEngine::JsonUtility::ToJson(transform); }));
    EXPECT_EQ("System.ArgumentException: Cannot deserialize JSON to new instances of type 'Transform.'", RaisedBy([] {
                  QuellinEngine::JsonUtility::FromJson("{}"_s, QuellinEngine::TypeObjectOf<QuellinEngine::Transform>());
              }));
    DestroyGameObject(crane);
}

TEST(ScriptHelpers, SortingLayerValuesOfTheDefaultAndUnknownLayers)
{
    for (int32_t id : {0, 12345, -1, INT32_MAX})
        EXPECT_EQ(0, QuellinEngine::SortingLayer::GetLayerValueFromID(id)) << id;
}

TEST(ScriptHelpers, ResolutionTextAndTheScreenWithoutAManager)
{
    const QuellinEngine::Resolution none = QuellinEngine::Screen::get_currentResolution();
    EXPECT_EQ(0, none.get_width());
    EXPECT_EQ(0, none.get_refreshRate());
    EXPECT_EQ("0 x 0 @ 0Hz", Text(none.ToString()));
    EXPECT_EQ(0, QuellinEngine::Screen::get_width());
    QuellinEngine::Screen::SetResolution(640, 480, false);
}

TEST(ScriptHelpers, StringFormatHelperFormatsAndRaisesAsTheClassLibrary)
{
    using QuellinEngine::StringFormatHelper;
    auto args = scriptrt::Array<Ref<System::Object>>::New(2);
    (*args)[0] = scriptrt::Box(int32_t(3));
    (*args)[1] = "escorts"_s;
    EXPECT_EQ("3 escorts, {3}", Text(StringFormatHelper::Format("{0} {1}, {{{0}}}"_s, args)));
    EXPECT_EQ(0u, RaisedBy([&] { StringFormatHelper::Format("{2}"_s, args); }).rfind("System.FormatException", 0));
    EXPECT_EQ(0u,
              RaisedBy([&] { StringFormatHelper::Format(nullptr, args); }).rfind("System.ArgumentNullException", 0));
    EXPECT_EQ(0u,
              RaisedBy([] { StringFormatHelper::Format("x"_s, nullptr); }).rfind("System.ArgumentNullException", 0));
}

TEST(ScriptHelpers, RedirectsResolveAgainstTheAddressThatAnswered)
{
    using QuellinEngine::Helpers::UrlHelper;
    struct Case
    {
        const char* base;
        const char* redirect;
        const char* result; // or the exception class the call raises
    };
    const Case cases[] = {
        {"http://host/a/b", "https://other/x?y=1", "https://other/x?y=1"}, // absolute: as it came
        {"http://host/a/b", "/c/d", "http://host/c/d"},                    // same host, new path
        {"http://host/a/b?q=1", "c", "http://host/a/c"},                   // next to the old path
        {"http://host/a/b", "../c", "http://host/c"},
        {"http://Host:8080/a/", "?page=2", "http://host:8080/a/?page=2"},
        {"not an address", "/c", "System.UriFormatException"}, // the base must be absolute
        {"http://host/a", "http://[bad", "System.UriFormatException"},
        {"http://host/a", "", "System.IndexOutOfRangeException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.redirect);
        const std::string expected = c.result;
        if (expected.rfind("System.", 0) == 0)
        {
            const std::string raised = RaisedBy([&] {
                UrlHelper::ResolveRedirect(System::String::FromUTF8(c.base), System::String::FromUTF8(c.redirect));
            });
            EXPECT_EQ(0u, raised.rfind(expected, 0)) << raised;
        }
        else
        {
            EXPECT_EQ(expected, Text(UrlHelper::ResolveRedirect(System::String::FromUTF8(c.base),
                                                                System::String::FromUTF8(c.redirect))));
        }
    }
    EXPECT_EQ(0u, RaisedBy([] {
                      UrlHelper::ResolveRedirect("http://host/"_s, nullptr);
                  }).rfind("System.NullReferenceException", 0));
}

TEST(ScriptHelpers, TheWallClockIsLocalTimeInTheZoneOfTZ)
{
    const char* saved = std::getenv("TZ");
    const std::string previous = saved != nullptr ? saved : "";
    // POSIX zone names count the other way: Etc/GMT-2 is two hours east of Greenwich.
    for (const auto& [zone, hours] : {std::pair<const char*, int>{"UTC", 0}, {"Etc/GMT-2", 2}, {"Etc/GMT+5", -5}})
    {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        const System::DateTime now = QuellinEngine::UnixClock::get_now();
        const System::DateTime utc = System::DateTime::get_UtcNow();
        EXPECT_EQ(System::DateTimeKind::Local, now.get_Kind());
        const int64_t offset = now.get_Ticks() - utc.get_Ticks();
        const int64_t expected = int64_t(hours) * 3600 * 10000000;
        EXPECT_LT(std::llabs(offset - expected), int64_t(5) * 10000000) << offset;
    }
    if (saved != nullptr)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ScriptHelpers, AttributesHoldTheirValues)
{
    EXPECT_EQ(8.0f, scriptrt::Make<QuellinEngine::InspectorGapAttribute>()->height);
    EXPECT_EQ(20.0f, scriptrt::Make<QuellinEngine::InspectorGapAttribute>(20.0f)->height);
    auto box = scriptrt::Make<QuellinEngine::InspectorTextBoxAttribute>(3, 10);
    EXPECT_EQ(3, box->minLines);
    EXPECT_EQ(10, box->maxLines);
    EXPECT_TRUE(scriptrt::Is<QuellinEngine::InspectorPropertyAttribute>(box));

    using QuellinEngine::Helpers::TypeInferenceHintAttribute;
    using QuellinEngine::Helpers::TypeInferenceRule;
    EXPECT_EQ("ElementOfFirstArgument",
              Text(scriptrt::Make<TypeInferenceHintAttribute>(TypeInferenceRule::ElementOfFirstArgument)->get_Rule()));
    EXPECT_EQ("any text", Text(scriptrt::Make<TypeInferenceHintAttribute>("any text"_s)->get_Rule()));
}
