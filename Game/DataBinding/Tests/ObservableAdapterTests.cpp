// Member access by name over each member kind and each operation, on a plain model, an observable
// object and an observable behaviour; iterator members started as coroutines; value conversion.
#include <gtest/gtest.h>

#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/Tests/DataBindingFixtures.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"

namespace
{
using namespace DataBindingTest;
using FoundationTest::RaisedClass;
using Game::IObservableModel;
using Game::ObservableAdapter;
using Game::ValueConverter;
using QuellinEngine::GameObject;

class ObservableAdapterTest : public FoundationTest::FrameWorld
{
};

// "score/title" of any of the three owners.
std::string State(Ref<System::Object> owner)
{
    if (auto plain = scriptrt::As<PlainScore>(owner); plain != nullptr)
        return std::to_string(plain->get_Score()) + "/" + Text(plain->Title);
    if (auto object = scriptrt::As<ScoreModel>(owner); object != nullptr)
        return std::to_string(object->get_Score()) + "/" + Text(object->Title);
    auto view = scriptrt::Cast<ScoreView>(owner);
    return std::to_string(view->get_Score()) + "/" + Text(view->Title);
}

// The three owners of the same shape; `score` starts at 5, Title at "Ann".
template<class T>
Ref<T> Prepared(Ref<T> model)
{
    model->set_Score(5);
    model->Title = "Ann"_s;
    return model;
}
} // namespace

TEST_F(ObservableAdapterTest, EachOperationOverEachMemberKind)
{
    struct Row
    {
        const char* member;
        const char* read;        // GetValue(name)
        const char* readWithArg; // GetValue(name, "3")
        const char* afterInvoke; // Score / Title after InvokeMethod(name, "3")
        bool missing;
    };
    const Row rows[] = {
        {"Score", "5", "null", "3/Ann", false},     // property: read; no method of that name; set
        {"Title", "Ann", "null", "5/3", false},     // field: read; no method; set from the text
        {"Doubled", "10", "10", "5/Ann", false},    // method without parameter: called (argument dropped)
        {"Times", "", "15", "5/Ann", false},        // method with parameter: read calls without (raises)
        {"AddPoints", "", "null", "11/Ann", false}, // void method: the read with an argument calls it too
        {"Nothing", "null", "null", "5/Ann", true}, // missing: logs and gives null
    };
    Ref<ScoreView> view = GameObject::New("view"_s)->AddComponent<ScoreView>();
    for (int owner = 0; owner < 3; ++owner)
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.member) + " on owner " + std::to_string(owner));
            Ref<IObservableModel> model;
            Ref<System::Object> owned;
            if (owner == 0)
            {
                auto plain = Prepared(PlainScore::New());
                model = Ref<IObservableModel>(ObservableAdapter::New(Ref<System::Object>(plain)));
                owned = Ref<System::Object>(plain);
            }
            else if (owner == 1)
            {
                auto object = Prepared(ScoreModel::New());
                model = Ref<IObservableModel>(object);
                owned = Ref<System::Object>(object);
            }
            else
            {
                Prepared(view);
                model = Ref<IObservableModel>(view);
                owned = Ref<System::Object>(view);
            }
            const Ref<System::String> name = System::String::FromUTF8(row.member);
            LogRecorder log;
            if (*row.read)
                EXPECT_EQ(Text(model->GetValue(name)), row.read);
            else
                EXPECT_EQ(RaisedClass([&] { model->GetValue(name); }),
                          "System.Reflection.TargetParameterCountException");
            EXPECT_EQ(Text(model->GetValue(name, "3"_s)), row.readWithArg);
            model->InvokeMethod(name, "3"_s);
            EXPECT_EQ(State(owned), row.afterInvoke);
            // A missing member logs one error per operation naming the member and the type.
            const size_t errors = log.Count(kLogTypeError, std::string("named ") + row.member + " on type");
            if (row.missing)
                EXPECT_EQ(errors, 3u);
            else if (std::string(row.member) == "Score" || std::string(row.member) == "Title")
                EXPECT_EQ(errors, 1u); // GetValue(name, argument) looks for a method only
            else
                EXPECT_EQ(errors, 0u);
        }
}

TEST_F(ObservableAdapterTest, ConversionsOnTheWayIn)
{
    auto plain = Prepared(PlainScore::New());
    auto model = ObservableAdapter::New(Ref<System::Object>(plain));
    model->InvokeMethod("Promote"_s, "Admiral"_s);
    EXPECT_EQ(plain->get_CurrentRank(), Rank::Admiral);
    model->InvokeMethod("Score"_s, scriptrt::Box(int32_t(12)));
    EXPECT_EQ(plain->get_Score(), 12);
    EXPECT_EQ(RaisedClass([&] { model->InvokeMethod("Score"_s, "twelve"_s); }), "System.FormatException");
    EXPECT_EQ(RaisedClass([&] { model->InvokeMethod("Promote"_s, "General"_s); }), "System.ArgumentException");
    // A null argument writes null into a reference member and is the parameterless form for calls.
    model->InvokeMethod("Title"_s, nullptr);
    EXPECT_TRUE(plain->Title == nullptr);
    EXPECT_EQ(Text(model->GetValue("Doubled"_s, nullptr)), "24");
}

TEST_F(ObservableAdapterTest, IteratorMembersRunAsCoroutinesOnTheBehaviourOrTheHandler)
{
    Ref<ScoreView> view = GameObject::New("view"_s)->AddComponent<ScoreView>();
    auto plain = PlainScore::New();
    auto onPlain = ObservableAdapter::New(Ref<System::Object>(plain));
    view->InvokeMethod("Countdown"_s, "2"_s);
    onPlain->InvokeMethod("Countdown"_s, "2"_s);
    EXPECT_EQ(view->steps, 2);
    EXPECT_EQ(plain->steps, 2);
    // The behaviour's coroutine stops with its object; the plain model's runs on the handler.
    QuellinEngine::Object::DestroyImmediate(view->get_gameObject());
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(plain->steps, 0);
    EXPECT_TRUE(Game::CoroutineHandler::S().instance != nullptr);

    // A disabled owner logs one error and the start is still attempted.
    Ref<ScoreView> disabled = GameObject::New("disabled"_s)->AddComponent<ScoreView>();
    disabled->set_enabled(false);
    LogRecorder log;
    disabled->InvokeMethod("Tick"_s);
    EXPECT_EQ(log.Count(kLogTypeError, "disabled or its game object is inactive"), 1u);
}

TEST_F(ObservableAdapterTest, ConvertToFollowsTheSixRulesInOrder)
{
    using System::Type;
    auto primitive = [](const scriptrt::ClassInfo* k) { return Ref<Type>(scriptrt::ClassGetTypeObject(k)); };
    Ref<ScoreModel> model = ScoreModel::New();
    struct Row
    {
        Ref<Type> target;
        Ref<System::Object> value;
        const char* expected; // "Class: text", or "same" for the value itself
    };
    const Row rows[] = {
        {primitive(scriptrt::ClassOf<int32_t>()), nullptr, "null"},
        {scriptrt::typeof<Game::ObservableObject>(), Ref<System::Object>(model), "same"},
        {scriptrt::typeof<System::Object>(), "x"_s, "same"},
        {primitive(scriptrt::ClassOf<Rank>()), "Captain"_s, "Game.Rank: Captain"},
        {scriptrt::typeof<System::String>(), scriptrt::Box(42), "System.String: 42"},
        {primitive(scriptrt::ClassOf<bool>()), "True"_s, "System.Boolean: True"},
        {primitive(scriptrt::ClassOf<int32_t>()), "-17"_s, "System.Int32: -17"},
        {primitive(scriptrt::ClassOf<float>()), "2.5"_s, "System.Single: 2.5"},
        {primitive(scriptrt::ClassOf<int64_t>()), scriptrt::Box(int32_t(9)), "System.Int64: 9"},
        {primitive(scriptrt::ClassOf<double>()), "1e3"_s, "System.Double: 1000"},
        {primitive(scriptrt::ClassOf<int16_t>()), "300"_s, "System.Int16: 300"},
        {primitive(scriptrt::ClassOf<uint32_t>()), "5"_s, "null"},
        {primitive(scriptrt::ClassOf<QuellinEngine::Color>()), "1,1,1,1"_s, "null"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.target->get_FullName()->ToUTF8());
        Ref<System::Object> converted = ValueConverter::ConvertTo(row.target, row.value);
        if (std::string(row.expected) == "same")
            EXPECT_EQ(converted.object(), row.value.object());
        else if (std::string(row.expected) == "null")
            EXPECT_TRUE(converted == nullptr);
        else
            EXPECT_EQ(std::string(scriptrt::ClassGetFullName(converted->GetClassInfo())) + ": " + Text(converted),
                      row.expected);
    }
    EXPECT_EQ(RaisedClass([&] { ValueConverter::ConvertTo(primitive(scriptrt::ClassOf<float>()), "1.2.3"_s); }),
              "System.FormatException");
    // The invariant culture: a decimal comma is not a decimal point.
    EXPECT_EQ(RaisedClass([&] { ValueConverter::ConvertTo(primitive(scriptrt::ClassOf<int32_t>()), "2,5"_s); }),
              "System.FormatException");
}
