// QuellinEngine.TouchScreenKeyboard from script over the engine's keyboard request: what reaches
// the shell's keyboard functions, the pending show the next tick performs, and a keyboard whose
// native request is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Player/TouchScreenKeyboard.h"
#include "ScriptAPI/TouchScreenKeyboard.h"
#include "scriptrt/String.h"

namespace
{
using QuellinEngine::TouchScreenKeyboard;
using QuellinEngine::TouchScreenKeyboardType;
using scriptrt::Ref;

// A shell keyboard that records the calls and answers from its fields.
struct FakeShell
{
    std::vector<std::string> calls;
    std::string text = "typed";
    bool active = true;
    bool done = false;
    bool canceled = false;
    bool hidden = false;
};
FakeShell* s_Shell = nullptr;

KeyboardShellLink FakeLink()
{
    KeyboardShellLink link;
    link.setParams = [](int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                        const char* placeholder) {
        s_Shell->calls.push_back("params " + std::to_string(type) + " " + std::to_string(autocorrection) +
                                 std::to_string(multiline) + std::to_string(secure) + std::to_string(alert) + " '" +
                                 text + "' '" + placeholder + "'");
    };
    link.show = [] { s_Shell->calls.push_back("show"); };
    link.hide = [] { s_Shell->calls.push_back("hide"); };
    link.setText = [](const char* text) { s_Shell->calls.push_back(std::string("text ") + text); };
    link.getText = [] { return s_Shell->text.c_str(); };
    link.isActive = [] { return s_Shell->active; };
    link.isDone = [] { return s_Shell->done; };
    link.wasCanceled = [] { return s_Shell->canceled; };
    link.setInputHidden = [](bool hidden) { s_Shell->hidden = hidden; };
    link.isInputHidden = [] { return s_Shell->hidden; };
    link.getArea = [](float* x, float* y, float* w, float* h) {
        *x = 0;
        *y = 346;
        *w = 1334;
        *h = 404;
    };
    return link;
}

class ScriptKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Shell = &shell;
        SetKeyboardShellLink(FakeLink());
        QuellinUpdateKeyboard(); // nothing left pending by an earlier test
        shell.calls.clear();
    }
    void TearDown() override
    {
        SetKeyboardShellLink(KeyboardShellLink());
        s_Shell = nullptr;
    }
    FakeShell shell;
};

TEST_F(ScriptKeyboard, OpeningSendsTheRequestAndTheNextTickShowsIt)
{
    Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::Open("Aurora"_s, TouchScreenKeyboardType::EmailAddress,
                                                                  false, true, true, false, "ship"_s);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"params 7 0110 'Aurora' 'ship'"}));
    QuellinUpdateKeyboard();
    QuellinUpdateKeyboard(); // once only
    EXPECT_EQ(shell.calls.back(), "show");
    EXPECT_EQ(shell.calls.size(), 2u);

    EXPECT_EQ(keyboard->get_text()->ToUTF8(), "typed");
    keyboard->set_text("Borealis"_s);
    EXPECT_EQ(shell.calls.back(), "text Borealis");
    EXPECT_TRUE(keyboard->get_active());
    EXPECT_TRUE(TouchScreenKeyboard::get_visible());
    shell.done = shell.canceled = true;
    EXPECT_TRUE(keyboard->get_done());
    EXPECT_TRUE(keyboard->get_wasCanceled());
    keyboard->set_active(false);
    EXPECT_EQ(shell.calls.back(), "hide");
    TouchScreenKeyboard::set_hideInput(true);
    EXPECT_TRUE(TouchScreenKeyboard::get_hideInput());
    const QuellinEngine::Rect area = TouchScreenKeyboard::get_area();
    EXPECT_EQ(area.get_y(), 346.0f);
    EXPECT_EQ(area.get_height(), 404.0f);
    EXPECT_EQ(keyboard->get_targetDisplay(), 0);
    keyboard->set_targetDisplay(3);
    EXPECT_EQ(keyboard->get_targetDisplay(), 0);
}

TEST_F(ScriptKeyboard, AKeyboardWithoutItsRequestAnswersNothing)
{
    Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::Open("x"_s);
    keyboard->Finalize(); // the native request goes, as when the collector finalises it
    shell.calls.clear();
    EXPECT_EQ(keyboard->get_text()->ToUTF8(), "");
    EXPECT_FALSE(keyboard->get_active());
    EXPECT_FALSE(keyboard->get_done());
    keyboard->set_text("y"_s);
    keyboard->set_active(true);
    EXPECT_TRUE(shell.calls.empty());
    // Without a shell at all, queries answer false and requests go nowhere.
    SetKeyboardShellLink(KeyboardShellLink());
    Ref<TouchScreenKeyboard> orphan = TouchScreenKeyboard::Open("x"_s);
    EXPECT_EQ(orphan->get_text()->ToUTF8(), "");
    EXPECT_FALSE(TouchScreenKeyboard::get_visible());
}
} // namespace
