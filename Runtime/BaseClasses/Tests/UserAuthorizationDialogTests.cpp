// The user-authorization dialog object: made once while requested, hidden, destroyed when the
// request goes; the dialog script is a stand-in class of the fake script side.
#include "Runtime/BaseClasses/UserAuthorizationDialog.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tests/ComponentRulesTestClasses.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Tests/Support/LogRecorder.h"

using namespace rules_test;

namespace
{
class UserAuthorizationDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetComponentScriptHooks(&FakeScriptHooks());
        dialogScript.name = "UserAuthorizationDialog";
        otherScript.name = "Other";
        FakeScripts() = {&otherScript, &dialogScript};
    }
    void TearDown() override
    {
        state.requested = 0;
        GetUserAuthorizationDialog(state);
        SetComponentScriptHooks(nullptr);
        FakeScripts().clear();
    }

    FakeScriptClass dialogScript;
    FakeScriptClass otherScript;
    UserAuthorizationState state;
};

TEST_F(UserAuthorizationDialogTest, RequestedTwiceGivesOneHiddenObjectAndTheSameComponent)
{
    state.requested = 1;
    Component* first = GetUserAuthorizationDialog(state);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<FakeCodeBehaviour*>(first)->script, &dialogScript);
    GameObject& dialog = first->GetGameObject();
    EXPECT_EQ(dialog.GetInstanceID(), state.dialogInstanceID);
    EXPECT_EQ(dialog.GetHideFlags(), 1u);
    EXPECT_STREQ(dialog.GetName(), "");
    ASSERT_EQ(dialog.GetComponentCount(), 2);
    EXPECT_NE(dialog.QueryComponent<Transform>(), nullptr);

    EXPECT_EQ(GetUserAuthorizationDialog(state), first) << "asked again: the same object, nothing new";
    EXPECT_EQ(state.dialogInstanceID, dialog.GetInstanceID());
}

TEST_F(UserAuthorizationDialogTest, NotRequestedDestroysTheDialogAndAnswersNull)
{
    // Nothing requested and nothing made: null, and no object appears.
    EXPECT_EQ(GetUserAuthorizationDialog(state), nullptr);
    EXPECT_EQ(state.dialogInstanceID, 0);

    state.requested = 1;
    Component* dialog = GetUserAuthorizationDialog(state);
    ASSERT_NE(dialog, nullptr);
    const int32_t id = dialog->GetGameObject().GetInstanceID();
    state.requested = 0;
    EXPECT_EQ(GetUserAuthorizationDialog(state), nullptr);
    EXPECT_EQ(Object::IDToPointer(id), nullptr) << "the dialog object is gone";

    // Requested again: a new object.
    state.requested = 1;
    Component* again = GetUserAuthorizationDialog(state);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetGameObject().GetInstanceID(), id);
}

TEST_F(UserAuthorizationDialogTest, ADestroyedDialogObjectIsMadeAgain)
{
    state.requested = 1;
    Component* dialog = GetUserAuthorizationDialog(state);
    ASSERT_NE(dialog, nullptr);
    const int32_t id = dialog->GetGameObject().GetInstanceID();
    DestroyObjectChecked(&dialog->GetGameObject(), false);
    Component* again = GetUserAuthorizationDialog(state);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetGameObject().GetInstanceID(), id);
}

TEST_F(UserAuthorizationDialogTest, WithoutTheDialogScriptTheObjectStaysAndTheAnswerIsNull)
{
    FakeScripts() = {&otherScript};
    LogRecorder log;
    state.requested = 1;
    EXPECT_EQ(GetUserAuthorizationDialog(state), nullptr);
    EXPECT_NE(state.dialogInstanceID, 0) << "the object is made; only its script is missing";
    EXPECT_EQ(GetUserAuthorizationDialog(state), nullptr);
    EXPECT_EQ(log.Count("class 'UserAuthorizationDialog' doesn't exist"), 1u) << "one attempt, one error";
}
} // namespace
