// The confirmation window: captions given, empty (the translated defaults) and null; one or two
// buttons; each button runs its own callback, then the window hides and forgets both.
#include <gtest/gtest.h>

#include "Game/AppFlow/Tests/MenuFixture.h"
#include "ScriptUI/Core/Text.h"

namespace
{
using namespace MenuTest;
using System::String;
using ConfirmationWindowTest = MenuScene;

std::string g_Pressed;

TEST_F(ConfirmationWindowTest, CaptionsAndButtonsFollowTheCall)
{
    struct Case
    {
        const char* name;
        const char* confirmLabel; // nullptr: a null caption
        const char* cancelLabel;
        bool twoButtons;
        const char* confirmShown;
        const char* cancelShown;
    };
    const Case cases[] = {
        {"given captions", "Scuttle", "Keep", true, "Scuttle", "Keep"},
        {"empty captions take the defaults", "", "", true, "menu_ok", "menu_cancel"},
        {"a null caption leaves no text", nullptr, "", false, "", "menu_cancel"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto text = [](const char* s) { return s != nullptr ? String::FromUTF8(s) : Ref<String>(); };
        confirm->Show(true, "Title"_s, "Sure?"_s, text(c.confirmLabel), text(c.cancelLabel), nullptr, nullptr,
                      c.twoButtons);
        EXPECT_TRUE(confirm->IsShown());
        EXPECT_EQ(TextOf(confirm->titleText), "Title");
        EXPECT_EQ(TextOf(confirm->messageText), "Sure?");
        EXPECT_EQ(TextOf(confirm->confirmLabelText), c.confirmShown);
        EXPECT_EQ(TextOf(confirm->cancelLabelText), c.cancelShown);
        EXPECT_EQ(confirm->cancelButtonObject->get_activeSelf(), c.twoButtons);
        confirm->OnConfirmClicked(); // no callback: only hides
        EXPECT_FALSE(confirm->IsShown());
    }
}

TEST_F(ConfirmationWindowTest, EachButtonRunsItsOwnCallbackOnceAndHides)
{
    struct Case
    {
        bool pressConfirm;
        const char* pressed;
    };
    for (const Case& c : {Case{true, "yes"}, Case{false, "no"}})
    {
        g_Pressed.clear();
        Ref<System::Action> yes = scriptrt::Lambda([] { g_Pressed += "yes"; });
        Ref<System::Action> no = scriptrt::Lambda([] { g_Pressed += "no"; });
        confirm->Show(true, "T"_s, "M"_s, ""_s, ""_s, yes, no, true);
        if (c.pressConfirm)
            confirm->OnConfirmClicked();
        else
            confirm->OnCancelClicked();
        EXPECT_EQ(g_Pressed, c.pressed);
        EXPECT_FALSE(confirm->IsShown());
        EXPECT_TRUE(confirm->onConfirm == nullptr);
        EXPECT_TRUE(confirm->onCancel == nullptr);
        confirm->OnConfirmClicked(); // nothing held any more
        EXPECT_EQ(g_Pressed, c.pressed);
    }
}
} // namespace
