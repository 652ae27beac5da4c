// UIComponentBase: the engine's callbacks and messages reach the most derived override, and the
// active and destroyed answers follow the component and its object.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptAPI/GameObject.h"
#include "ScriptUI/Core/Tests/UITestWorld.h"
#include "ScriptUI/EventSystems/UIComponentBase.h"
#include "scriptrt/Reflect.h"

namespace UITests
{
std::vector<std::string> g_BaseCalls;

// Overrides only some of the callbacks; its base (the plain UI component) handles the rest.
class ListeningComponent : public QuellinEngine::EventSystems::UIComponentBase
{
    SCRIPT_CLASS(ListeningComponent, QuellinEngine::EventSystems::UIComponentBase);

public:
    void OnEnable() override { g_BaseCalls.push_back("OnEnable"); }
    void OnDisable() override { g_BaseCalls.push_back("OnDisable"); }
    void OnRectTransformDimensionsChange() override
    {
        UIComponentBase::OnRectTransformDimensionsChange();
        g_BaseCalls.push_back("Dimensions");
    }
    void OnTransformParentChanged() override { g_BaseCalls.push_back("Parent"); }
    void OnBeforeTransformParentChanged() override { g_BaseCalls.push_back("BeforeParent"); }
};
} // namespace UITests

SCRIPT_REFLECT(UITests::ListeningComponent, "UITests");

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using EventSystems::UIComponentBase;

class UIComponentBaseTest : public UIWorldTest
{
};

TEST_F(UIComponentBaseTest, EngineMessagesReachTheMostDerivedOverride)
{
    Ref<RectTransform> parent = MakeRect("parent"), rect = MakeRect("child");
    g_BaseCalls.clear();
    Ref<ListeningComponent> c = rect->get_gameObject()->AddComponent<ListeningComponent>();
    ASSERT_NE(c.get(), nullptr);
    rect->set_sizeDelta(Vector2{40, 30});
    rect->SetParent(parent, false);
    c->set_enabled(false);
    std::string calls;
    for (const std::string& s : g_BaseCalls)
        calls += s + " ";
    EXPECT_NE(calls.find("OnEnable"), std::string::npos) << calls;
    EXPECT_NE(calls.find("Dimensions"), std::string::npos) << calls;
    EXPECT_NE(calls.find("BeforeParent Parent"), std::string::npos) << calls;
    EXPECT_NE(calls.find("OnDisable"), std::string::npos) << calls;

    // A plain base component takes every message without effect.
    Ref<UIComponentBase> plain = parent->get_gameObject()->AddComponent<UIComponentBase>();
    ASSERT_NE(plain.get(), nullptr);
    parent->set_sizeDelta(Vector2{10, 10});
    EXPECT_TRUE(plain->IsActive());
}

TEST_F(UIComponentBaseTest, IsActiveAndWasDestroyedFollowTheComponentAndItsObject)
{
    Ref<RectTransform> rect = MakeRect("holder");
    Ref<UIComponentBase> c = rect->get_gameObject()->AddComponent<UIComponentBase>();
    struct Case
    {
        bool enabled, objectActive, active;
    };
    for (const Case& k : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}})
    {
        c->set_enabled(k.enabled);
        rect->get_gameObject()->SetActive(k.objectActive);
        EXPECT_EQ(c->IsActive(), k.active) << k.enabled << k.objectActive;
    }
    EXPECT_FALSE(c->WasDestroyed());
    Object::DestroyImmediate(rect->get_gameObject());
    EXPECT_TRUE(c->WasDestroyed());
}
} // namespace
} // namespace UITests
