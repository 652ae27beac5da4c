// QuellinEngine.Analytics from scripts: payloads, the handler, Analytics.CustomEvent, and
// QuellinEngine.RemoteSettings over the connect client's store.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/CloudServices/QuellinAnalytics.h"
#include "Runtime/CloudServices/QuellinConnectClient.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "ScriptAPI/Analytics/Analytics.h"
#include "ScriptAPI/Analytics/AnalyticsTracker.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/RemoteSettings.h"
#include "scriptrt/Box.h"
#include "scriptrt/Enum.h"

namespace
{
using QuellinEngine::Analytics::Analytics;
using QuellinEngine::Analytics::CustomEventData;
using QuellinEngine::Analytics::EventDictionary;
using QuellinEngine::Analytics::QuellinAnalyticsHandler;
using scriptrt::Ref;

class AnalyticsScriptTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (Analytics::S().s_QuellinAnalyticsHandler != nullptr)
            Analytics::S().s_QuellinAnalyticsHandler->Dispose();
        Analytics::S().s_QuellinAnalyticsHandler = nullptr;
        RemoveManager();
        QuellinEngine::Connect::DestroyQuellinConnectClient();
    }
    void MakeManager()
    {
        manager = static_cast<QuellinAnalyticsManager*>(
            Object::Produce(TypeOf<QuellinAnalyticsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kQuellinAnalyticsManager, manager);
    }
    void RemoveManager()
    {
        if (manager == nullptr)
            return;
        SetManagerPtrInContext(ManagerContext::kQuellinAnalyticsManager, nullptr);
        Object::Destroy(manager);
        manager = nullptr;
    }
    // The last event the connect client holds.
    std::string LastEvent()
    {
        QuellinEngine::Connect::QuellinConnectClient& client = QuellinEngine::Connect::GetQuellinConnectClient();
        std::lock_guard<std::mutex> lock(client.pendingLock);
        return client.pendingEvents.empty() ? std::string() : client.pendingEvents.back()->text;
    }
    std::string ParamsOfLastEvent()
    {
        const std::string text = LastEvent();
        const size_t start = text.find("\"custom_params\":");
        return start == std::string::npos ? std::string() : text.substr(start + 16, text.size() - start - 17);
    }

    QuellinAnalyticsManager* manager = nullptr;
};

} // namespace

enum class AnalyticsTestHull : int32_t
{
    Light,
    Heavy
};
SCRIPT_ENUM(AnalyticsTestHull, "AnalyticsScriptTests", Light, Heavy);

TEST_F(AnalyticsScriptTest, WithoutAManagerSendsAnswerOneAndANullNameStillRaises)
{
    Ref<QuellinAnalyticsHandler> handler = QuellinAnalyticsHandler::New();
    EXPECT_FALSE(handler->HasSession());
    EXPECT_EQ(handler->CustomEvent("alone"_s), 1);
    Ref<CustomEventData> payload = CustomEventData::New("built"_s);
    EXPECT_TRUE(payload->Add("n"_s, int32_t(1)));
    EXPECT_EQ(handler->CustomEvent(payload), 1);
    EXPECT_EQ("System.NullReferenceException: customEventName is null",
              RaisedBy([&] { handler->SendCustomEventName(nullptr); }));
    EXPECT_EQ("System.NullReferenceException: UserCustomEvent is null",
              RaisedBy([&] { handler->SendCustomEvent(nullptr); }));
    EXPECT_NE(RaisedBy([&] { Analytics::CustomEvent(""_s, nullptr); }).find("System.ArgumentException"),
              std::string::npos);
}

TEST_F(AnalyticsScriptTest, PayloadsAddTypedValuesOnceAndRaiseAfterDispose)
{
    MakeManager();
    Ref<CustomEventData> payload = CustomEventData::New("shot"_s);
    EXPECT_TRUE(payload->Add("big"_s, uint64_t(1) << 63));
    EXPECT_TRUE(payload->Add("max"_s, uint32_t(4294967295u)));
    EXPECT_TRUE(payload->Add("f"_s, 0.1f));
    EXPECT_TRUE(payload->Add("c"_s, u'A'));
    EXPECT_FALSE(payload->Add("c"_s, "again"_s));
    Ref<QuellinAnalyticsHandler> handler = Analytics::GetQuellinAnalyticsHandler();
    ASSERT_TRUE(handler->HasSession());
    EXPECT_EQ(handler->CustomEvent(payload), 0);
    EXPECT_EQ(ParamsOfLastEvent(), "{\"big\":-9223372036854775808,\"max\":4294967295,\"f\":0.1,\"c\":65}");
    payload->Dispose();
    payload->Dispose(); // nothing the second time
    const std::string destroyed = "System.NullReferenceException: UserCustomEvent has already been destroyed";
    EXPECT_EQ(destroyed, RaisedBy([&] { payload->Add("x"_s, int32_t(1)); }));
    EXPECT_EQ(destroyed, RaisedBy([&] { payload->AddString("x"_s, "y"_s); }));
    EXPECT_EQ("System.NullReferenceException: UserCustomEvent is null",
              RaisedBy([&] { handler->CustomEvent(payload); }));
    EXPECT_NE(RaisedBy([&] { CustomEventData::New("f"_s)->Add("inf"_s, INFINITY); }).find("System.OverflowException"),
              std::string::npos);
}

TEST_F(AnalyticsScriptTest, FloatsWhoseTextHasAnExponentAreSentAsTheirDecimalValue)
{
    MakeManager();
    // A float's text (seven significant digits) takes an exponent past seven digits and below
    // 1e-4; each is still a decimal number and is sent as the double of that text.
    const struct
    {
        float value;
        const char* sent;
    } cases[] = {{1e7f, "10000000.0"},
                 {12345678.f, "12345680.0"}, // the text's seven digits, not the float's exact value
                 {2.5e-5f, "0.000025"},
                 {-3e20f, "-300000000000000000000.0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sent);
        Ref<CustomEventData> payload = CustomEventData::New("shot"_s);
        EXPECT_TRUE(payload->Add("f"_s, c.value));
        EXPECT_EQ(Analytics::GetQuellinAnalyticsHandler()->CustomEvent(payload), 0);
        EXPECT_EQ(ParamsOfLastEvent(), std::string("{\"f\":") + c.sent + "}");
        payload->Dispose();
    }
    // Past a decimal's range the overflow stays.
    EXPECT_NE(RaisedBy([&] { CustomEventData::New("f"_s)->Add("big"_s, 1e29f); }).find("System.OverflowException"),
              std::string::npos);
}

TEST_F(AnalyticsScriptTest, CustomEventDispatchesDictionaryValuesByTheirExactType)
{
    MakeManager();
    Ref<EventDictionary> values = EventDictionary::New();
    values->Add("n"_s, scriptrt::Box(int32_t(5)));
    values->Add("hull"_s, scriptrt::Box(AnalyticsTestHull::Heavy));
    values->Add("speed"_s, scriptrt::Box(0.1f));
    values->Add("name"_s, Ref<System::Object>("Albatross"_s));
    values->Add("none"_s, nullptr);
    EXPECT_EQ(Analytics::CustomEvent("launch"_s, values), 0);
    EXPECT_EQ(ParamsOfLastEvent(),
              "{\"n\":5,\"hull\":\"Heavy\",\"speed\":0.1,\"name\":\"Albatross\",\"none\":\"null\"}");
    EXPECT_EQ(Analytics::CustomEvent("bare"_s, nullptr), 0);
    EXPECT_EQ(LastEvent().find("custom_params"), std::string::npos);
    EXPECT_NE(LastEvent().find("\"name\":\"bare\""), std::string::npos);
    // A reference type the payload cannot carry.
    Ref<EventDictionary> bad = EventDictionary::New();
    bad->Add("list"_s, Ref<System::Object>(EventDictionary::New()));
    EXPECT_NE(RaisedBy([&] { Analytics::CustomEvent("bad"_s, bad); }).find("System.ArgumentException"),
              std::string::npos);
}

TEST_F(AnalyticsScriptTest, RemoteSettingsReadTheStoreAndUpdatedIsRaisedOnCall)
{
    QuellinEngine::Connect::RemoteSettingsStore& store =
        QuellinEngine::Connect::GetQuellinConnectClient().GetRemoteSettings();
    const std::string text = "{\"prefs\":{\"a\":1,\"b\":2.5,\"c\":true,\"d\":\"x\"}}";
    JsonReadTransfer reader(text.c_str(), text.size(), 0, MemLabelIdentifier(kMemTempAlloc));
    store.ReadPrefsSection(reader);
    using QuellinEngine::RemoteSettings;
    EXPECT_EQ(RemoteSettings::GetInt("a"_s, 9), 1);
    EXPECT_EQ(RemoteSettings::GetInt("b"_s, 9), 9);
    EXPECT_FLOAT_EQ(RemoteSettings::GetFloat("b"_s, 0.0f), 2.5f);
    EXPECT_FLOAT_EQ(RemoteSettings::GetFloat("a"_s, 0.0f), 1.0f);
    EXPECT_TRUE(RemoteSettings::GetBool("c"_s, false));
    EXPECT_EQ(RemoteSettings::GetString("d"_s)->ToUTF8(), "x");
    EXPECT_EQ(RemoteSettings::GetString("missing"_s, "dflt"_s)->ToUTF8(), "dflt");
    EXPECT_TRUE(RemoteSettings::HasKey("d"_s));
    EXPECT_FALSE(RemoteSettings::HasKey("e"_s));
    static int calls = 0;
    calls = 0;
    Ref<QuellinEngine::UpdatedEventHandler> handler = scriptrt::Lambda([] { ++calls; });
    RemoteSettings::add_Updated(handler);
    RemoteSettings::CallOnUpdate();
    RemoteSettings::remove_Updated(handler);
    RemoteSettings::CallOnUpdate();
    EXPECT_EQ(calls, 1);
}

TEST_F(AnalyticsScriptTest, TrackersSendTheirMembersAsTextAtTheirTrigger)
{
    using QuellinEngine::Analytics::AnalyticsTracker;
    using QuellinEngine::Analytics::FieldWithTarget;
    MakeManager();
    auto ship = QuellinEngine::GameObject::New("Albatross"_s);
    ship->get_transform()->set_position(QuellinEngine::Vector3{3.5f, 0, -2});
    auto holder = QuellinEngine::GameObject::New("Tracker"_s);
    Ref<AnalyticsTracker> tracker = holder->AddComponent<AnalyticsTracker>();
    tracker->set_eventName("fleet"_s);
    // A property, a property, then a field of the structure (x).
    Ref<FieldWithTarget> x = FieldWithTarget::New();
    x->set_paramName("x"_s);
    x->set_target(Ref<QuellinEngine::Object>(ship));
    x->set_fieldPath("transform.position.x"_s);
    Ref<FieldWithTarget> fixed = FieldWithTarget::New();
    fixed->set_paramName("side"_s);
    fixed->set_doStatic(true);
    fixed->set_staticString(Ref<System::Object>("red"_s));
    tracker->get_TP()->get_fieldPaths()->Add(x);
    tracker->get_TP()->get_fieldPaths()->Add(fixed);
    EXPECT_EQ(x->GetValue()->ToString()->ToUTF8(), "3.5");

    tracker->m_Trigger = AnalyticsTracker::kOnApplicationPause;
    tracker->Start(); // not its trigger
    EXPECT_TRUE(LastEvent().empty());
    tracker->OnApplicationPause(true);
    EXPECT_EQ(ParamsOfLastEvent(), "{\"x\":\"3.5\",\"side\":\"red\"}");
    ship->get_transform()->set_position(QuellinEngine::Vector3{4, 0, 0});
    tracker->OnApplicationPause(false);
    EXPECT_EQ(ParamsOfLastEvent(), "{\"x\":\"4\",\"side\":\"red\"}");

    // A destroyed target keeps its last value while the names stay.
    QuellinEngine::Object::DestroyImmediate(Ref<QuellinEngine::Object>(ship));
    tracker->TriggerEvent();
    EXPECT_EQ(ParamsOfLastEvent(), "{\"x\":\"4\",\"side\":\"red\"}");
    // New names start the parameters again.
    tracker->get_TP()->get_fieldPaths()->RemoveAt(1);
    tracker->TriggerEvent();
    EXPECT_EQ(ParamsOfLastEvent(), "");
    EXPECT_NE(LastEvent().find("\"name\":\"fleet\""), std::string::npos);

    // A member missing as property and field raises.
    Ref<FieldWithTarget> missing = FieldWithTarget::New();
    missing->set_target(Ref<QuellinEngine::Object>(holder));
    missing->set_fieldPath("nothing"_s);
    EXPECT_EQ(RaisedBy([&] { missing->GetValue(); }).rfind("System.NullReferenceException", 0), 0u);
    QuellinEngine::Object::DestroyImmediate(Ref<QuellinEngine::Object>(holder));
}
