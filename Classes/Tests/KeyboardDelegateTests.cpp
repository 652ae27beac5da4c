#include "Classes/KeyboardDelegate.h"

#include <string>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/Seam/Fakes/EngineFake.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Kits/SystemShell/UIKit/Screen.h"
#include "Kits/SystemShell/UIKit/TextInput.h"

namespace
{
// A phone screen of 667 x 375 points at scale 2, no keyboard delegate, the keyboard down.
class KeyboardDelegateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        plat::Screen::configureMain({667, 375}, 2);
        plat::SystemKeyboard::shared().reset();
        KeyboardDelegate::Destroy();
        EngineFakeRecorder().reset();
    }
    void TearDown() override
    {
        KeyboardDelegate::Destroy();
        plat::SystemKeyboard::shared().reset();
        turn();
        plat::Screen::reset();
    }
    static void turn()
    {
        plat::RunLoop& loop = plat::RunLoop::main();
        loop.runMode(plat::RunLoop::kDefaultMode, loop.clock().now());
    }
    // Opens a request of the type and shows it, as the engine and the next tick do.
    static KeyboardDelegate& Open(int32_t type, const char* text = "", bool multiline = false)
    {
        ShellKeyboardSetParams(type, true, multiline, false, false, text, "name");
        ShellKeyboardShow();
        turn(); // the keyboard reports itself one turn later
        return KeyboardDelegate::Instance();
    }
    static std::string Area()
    {
        float x = -1, y = -1, w = -1, h = -1;
        ShellKeyboardGetArea(&x, &y, &w, &h);
        return std::to_string(int(x)) + " " + std::to_string(int(y)) + " " + std::to_string(int(w)) + " " +
               std::to_string(int(h));
    }
};

TEST_F(KeyboardDelegateTest, CapitalsFollowTheKeyboardType)
{
    const struct
    {
        int32_t type;
        const char* typed;
        const char* expected;
    } cases[] = {
        {0, "hello. how are you? fine!  ok", "Hello. How are you? Fine!  Ok"},
        {0, "v1.2 works", "V1.2 works"}, // a full stop inside a word ends no sentence
        {7, "ana. bell@sea.org", "ana. bell@sea.org"},
        {3, "www. sea", "www. sea"},
        {4, "12", "12"},
    };
    for (const auto& c : cases)
    {
        Open(c.type);
        ASSERT_TRUE(plat::SystemKeyboard::shared().typeText(c.typed)) << c.type;
        EXPECT_EQ(std::string(ShellKeyboardGetText()), c.expected) << c.type;
    }
}

TEST_F(KeyboardDelegateTest, DoneAndCancelEndTheRequest)
{
    KeyboardDelegate& keyboard = Open(0, "Aurora");
    EXPECT_TRUE(ShellKeyboardIsActive());
    plat::SystemKeyboard::shared().typeText(" Borealis");
    plat::SystemKeyboard::shared().pressReturn(); // Return on the field is Done
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_FALSE(ShellKeyboardWasCanceled());
    EXPECT_FALSE(ShellKeyboardIsActive()); // the system hid the keyboard
    EXPECT_EQ(std::string(ShellKeyboardGetText()), "Aurora Borealis");

    // A cancel reports the opening text, whatever was typed.
    Open(0, "Aurora");
    plat::SystemKeyboard::shared().typeText("x");
    ASSERT_TRUE(keyboard.fieldToolbar().tapSystemItem(1));
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_TRUE(ShellKeyboardWasCanceled());
    EXPECT_EQ(std::string(ShellKeyboardGetText()), "Aurora");
}

TEST_F(KeyboardDelegateTest, HiddenInputDependsOnTheType)
{
    ShellKeyboardSetInputHidden(true);
    KeyboardDelegate& keyboard = Open(4);
    EXPECT_FALSE(keyboard.inputHidden());
    EXPECT_FALSE(keyboard.editView()->isHidden());
    EXPECT_EQ(keyboard.textField().traits().returnKeyType, 0);
    Open(0);
    EXPECT_TRUE(keyboard.inputHidden());
    EXPECT_TRUE(keyboard.editView()->isHidden());
    EXPECT_TRUE(keyboard.textField().isHidden());
    EXPECT_EQ(keyboard.textField().traits().returnKeyType, 9);
    // Turned off while open: the field shows again at once.
    ShellKeyboardSetInputHidden(false);
    EXPECT_FALSE(keyboard.editView()->isHidden());
    EXPECT_EQ(keyboard.textField().traits().returnKeyType, 0);
}

TEST_F(KeyboardDelegateTest, EmojiChangesAreRefusedWhole)
{
    Open(0);
    plat::SystemKeyboard& system = plat::SystemKeyboard::shared();
    EXPECT_FALSE(system.paste("abc1\xE2\x83\xA3"));    // a keycap sequence
    EXPECT_FALSE(system.paste("ok \xF0\x9F\x9A\xA2")); // U+1F6A2, a ship
    EXPECT_FALSE(system.paste("\xC2\xA9 2026"));       // the copyright sign
    EXPECT_EQ(std::string(ShellKeyboardGetText()), "");
    EXPECT_TRUE(system.paste("caf\xC3\xA9")); // U+00E9 is no emoji
    EXPECT_TRUE(system.paste(" e\xCC\x81"));  // nor is e with a combining acute
    EXPECT_EQ(std::string(ShellKeyboardGetText()), "caf\xC3\xA9 e\xCC\x81");
    EXPECT_TRUE(ContainsEmoji("\xE2\x98\x80"));  // U+2600
    EXPECT_FALSE(ContainsEmoji("\xE2\x98\x85")); // U+2605 is not in the table
}

TEST_F(KeyboardDelegateTest, AreaIsZeroWhileHiddenAndInPixelsWhileShown)
{
    EXPECT_EQ(Area(), "0 0 0 0");
    ShellKeyboardSetParams(0, true, false, false, false, "", "");
    ShellKeyboardShow();
    EXPECT_EQ(Area(), "0 0 0 0"); // the system has not reported the keyboard yet
    turn();
    // 162 points of keyboard under 40 of toolbar at the bottom of 375, scale 2.
    EXPECT_EQ(Area(), "0 346 1334 404");
    ShellKeyboardHide();
    EXPECT_EQ(Area(), "0 0 0 0");
}

TEST_F(KeyboardDelegateTest, SettingTextOnAnUnopenedRequestMakesTheDelegate)
{
    EXPECT_FALSE(KeyboardDelegate::Exists());
    EXPECT_FALSE(ShellKeyboardIsActive()); // queries do not make it
    EXPECT_FALSE(KeyboardDelegate::Exists());
    ShellKeyboardSetText("Harbour");
    ASSERT_TRUE(KeyboardDelegate::Exists());
    EXPECT_EQ(KeyboardDelegate::Instance().textField().text(), "Harbour");
    EXPECT_EQ(EngineFakeRecorder().count("QuellinSetViewTouchProcessing"), 2u); // both toolbars ignored
}

TEST_F(KeyboardDelegateTest, TheKeyboardFollowsARotation)
{
    KeyboardDelegate& keyboard = Open(0, "", true);
    EXPECT_EQ(keyboard.textView().frame().width, 667);
    KeyboardDelegate::StartReorientation();
    plat::SystemKeyboard::shared().interfaceWillRotate();
    EXPECT_TRUE(keyboard.active()); // the temporary hide does not end the request
    plat::Screen::mainScreen()->swapBounds();
    plat::SystemKeyboard::shared().interfaceDidRotate();
    KeyboardDelegate::FinishReorientation();
    turn();
    EXPECT_TRUE(keyboard.active());
    EXPECT_FALSE(keyboard.done());
    // Portrait now: 216 points high, the text view above it, as wide as the screen.
    EXPECT_EQ(keyboard.textView().frame().width, 375);
    EXPECT_EQ(keyboard.textView().frame().y, 667 - 216 - keyboard.textView().frame().height);
}
} // namespace
