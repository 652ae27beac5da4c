// The confirmation dialog: a waiting request shown with default or given labels, buttons that a
// request forbids, answers that hide the dialog, and a newer request replacing an unanswered one.
#include <gtest/gtest.h>

#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/MnConfirmDialogView.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/GameObject.h"

namespace
{
using Game::ConfirmRequest;
using Game::EventAggregator;
using Game::MnConfirmDialogView;
using QuellinEngine::GameObject;
using scriptrt::Ref;

class MnConfirmDialogViewTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        dialog = GameObject::New("Dialog"_s)->AddComponent<MnConfirmDialogView>();
        dialog->DefaultConfirmLabel = "Aye"_s;
        dialog->DefaultCancelLabel = "Nay"_s;
    }
    void TearDown() override
    {
        dialog = nullptr;
        FrameWorld::TearDown();
        EventAggregator::ClearSubscriptions();
        EventAggregator::ClearRetained();
    }
    // A request whose Wait has taken its first step (so the dialog has it).
    Ref<ConfirmRequest> Ask(bool allowConfirm, bool allowCancel, const char* confirmLabel,
                            Ref<System::Collections::IEnumerator>& wait)
    {
        Ref<ConfirmRequest> request = ConfirmRequest::New();
        request->AllowConfirm = allowConfirm;
        request->AllowCancel = allowCancel;
        if (confirmLabel != nullptr)
            request->ConfirmLabel = System::String::FromUTF8(confirmLabel);
        wait = request->Wait();
        EXPECT_TRUE(wait->MoveNext());
        return request;
    }

    Ref<MnConfirmDialogView> dialog;
};

TEST_F(MnConfirmDialogViewTest, ButtonsAnswerOnlyWhatTheRequestAllows)
{
    struct Case
    {
        const char* name;
        bool allowConfirm;
        bool allowCancel;
        bool pressConfirm;
        bool answered;
        bool confirmed;
    };
    const Case cases[] = {
        {"confirm", true, true, true, true, true},
        {"cancel", true, true, false, true, false},
        {"confirm forbidden", false, true, true, false, false},
        {"cancel forbidden", true, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<System::Collections::IEnumerator> wait;
        Ref<ConfirmRequest> request = Ask(c.allowConfirm, c.allowCancel, nullptr, wait);
        ASSERT_TRUE(dialog->get_Request().object() == request.object());
        EXPECT_TRUE(dialog->get_IsVisible());
        if (c.pressConfirm)
            dialog->ConfirmCommand();
        else
            dialog->CancelCommand();
        EXPECT_EQ(request->IsPending, !c.answered);
        EXPECT_EQ(request->IsConfirmed, c.confirmed);
        EXPECT_EQ(dialog->get_IsVisible(), !c.answered); // a forbidden button leaves it open
        EXPECT_EQ(wait->MoveNext(), !c.answered);
        request->Close();
        dialog->Close();
    }
}

TEST_F(MnConfirmDialogViewTest, EmptyLabelsTakeTheDefaultsAndANewerRequestReplacesTheShownOne)
{
    Ref<System::Collections::IEnumerator> firstWait;
    Ref<System::Collections::IEnumerator> secondWait;
    Ref<ConfirmRequest> first = Ask(true, true, nullptr, firstWait);
    EXPECT_EQ(first->ConfirmLabel->ToUTF8(), "Aye");
    EXPECT_EQ(first->CancelLabel->ToUTF8(), "Nay");
    Ref<ConfirmRequest> second = Ask(true, true, "Scuttle", secondWait);
    EXPECT_EQ(second->ConfirmLabel->ToUTF8(), "Scuttle");
    EXPECT_TRUE(dialog->get_Request().object() == second.object());
    EXPECT_TRUE(first->IsPending); // replaced, not answered

    dialog->ConfirmCommand();
    EXPECT_TRUE(second->IsConfirmed);
    EXPECT_TRUE(dialog->get_Request() == nullptr);
    EXPECT_FALSE(secondWait->MoveNext());
    EXPECT_TRUE(firstWait->MoveNext()); // its asker keeps waiting
    dialog->ConfirmCommand();           // nothing shown: nothing answered
    EXPECT_TRUE(first->IsPending);
}
} // namespace
