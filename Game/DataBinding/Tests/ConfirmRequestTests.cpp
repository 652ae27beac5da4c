// Confirmation requests: the three ways a question ends, the callback heard once per answer, and
// Wait publishing in its first step and ending at the step after the answer.
#include <gtest/gtest.h>

#include "Game/DataBinding/ConfirmRequest.h"
#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/NoticeMessage.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "scriptrt/GC.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflection.h"

namespace
{
using Game::ConfirmRequest;
using Game::EventAggregator;
using Game::NoticeMessage;
using scriptrt::Ref;

// Subscribes f to messages of T. The aggregator delivers plain publishes only to handlers with a
// target, so the listener gets an object of its own.
template<class T, class F>
void Listen(F f)
{
    EventAggregator::Subscribe(Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(
                                   scriptrt::Lambda([f](Ref<System::Object> m) { f(scriptrt::Cast<T>(m)); }))),
                               scriptrt::typeof<T>(), scriptrt::New<System::Object>());
}

class ConfirmRequestTest : public FoundationTest::FrameWorld
{
protected:
    void TearDown() override
    {
        EventAggregator::ClearSubscriptions();
        EventAggregator::ClearRetained();
        FrameWorld::TearDown();
    }
};
using NoticeMessageTest = ConfirmRequestTest;

enum class Ending
{
    Confirm,
    Cancel,
    Close
};

struct EndingCase
{
    const char* name;
    Ending ending;
    bool confirmed;
    std::vector<bool> heard; // the callback's arguments, in order
};

TEST_F(ConfirmRequestTest, EachEndingStopsTheWaitAtItsNextStepWithItsAnswer)
{
    const EndingCase cases[] = {
        {"confirm", Ending::Confirm, true, {true}},
        {"cancel", Ending::Cancel, false, {false}},
        {"close", Ending::Close, false, {}},
    };
    for (const EndingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        int published = 0;
        Listen<ConfirmRequest>([&published](Ref<ConfirmRequest>) { ++published; });
        Ref<ConfirmRequest> request = ConfirmRequest::New();
        EXPECT_TRUE(request->IsPending);
        EXPECT_TRUE(request->AllowConfirm && request->AllowCancel);
        std::vector<bool> heard;
        request->Callback = scriptrt::Lambda([&heard](bool answer) { heard.push_back(answer); });

        Ref<System::Collections::IEnumerator> wait = request->Wait();
        EXPECT_EQ(published, 0); // nothing before the routine runs
        EXPECT_TRUE(wait->MoveNext());
        EXPECT_EQ(published, 1);
        EXPECT_TRUE(wait->MoveNext()); // still pending: waits another frame
        switch (c.ending)
        {
            case Ending::Confirm: request->Confirm(); break;
            case Ending::Cancel: request->Cancel(); break;
            case Ending::Close: request->Close(); break;
        }
        EXPECT_FALSE(request->IsPending);
        EXPECT_EQ(request->IsConfirmed, c.confirmed);
        EXPECT_FALSE(wait->MoveNext());
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(published, 1);
        EventAggregator::ClearSubscriptions();
    }
}

TEST_F(ConfirmRequestTest, EveryAnswerCallsTheCallbackOnceAndCloseSilencesLaterAnswers)
{
    Ref<ConfirmRequest> request = ConfirmRequest::New();
    std::vector<bool> heard;
    request->Callback = scriptrt::Lambda([&heard](bool answer) { heard.push_back(answer); });
    request->Confirm();
    request->Cancel();
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(request->IsConfirmed);
    request->Close();
    request->Confirm();
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_TRUE(request->IsConfirmed);
}

TEST_F(ConfirmRequestTest, AWaitOnAnAnsweredRequestPublishesAndEndsInItsFirstStep)
{
    Ref<ConfirmRequest> request = ConfirmRequest::New();
    request->Cancel();
    int published = 0;
    Listen<ConfirmRequest>([&published](Ref<ConfirmRequest>) { ++published; });
    EXPECT_FALSE(request->Wait()->MoveNext());
    EXPECT_EQ(published, 1);
}

// NoticeMessage's statics: each publishes one message of its kind with the text and callback.
TEST_F(NoticeMessageTest, EachStaticPublishesOneNoticeOfItsKind)
{
    struct Case
    {
        const char* name;
        void (*publish)(Ref<System::String>);
        int32_t kind;
    };
    const Case cases[] = {
        {"message", [](Ref<System::String> t) { NoticeMessage::Message(t); }, NoticeMessage::KindMessage},
        {"info", &NoticeMessage::Info, NoticeMessage::KindInfo},
        {"warning", &NoticeMessage::Warning, NoticeMessage::KindWarning},
        {"error", &NoticeMessage::Error, NoticeMessage::KindError},
        {"success", &NoticeMessage::Success, NoticeMessage::KindSuccess},
    };
    scriptrt::vector<Ref<NoticeMessage>> heard;
    Listen<NoticeMessage>([&heard](Ref<NoticeMessage> n) { heard.push_back(n); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        heard.clear();
        c.publish(System::String::FromUTF8(c.name));
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0]->kind, c.kind);
        EXPECT_EQ(heard[0]->text->ToUTF8(), c.name);
        EXPECT_TRUE(heard[0]->onClosed == nullptr);
    }
    heard.clear();
    int closed = 0;
    NoticeMessage::Message("tap"_s, scriptrt::Lambda([&closed] { ++closed; }));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]->kind, NoticeMessage::KindMessage);
    heard[0]->onClosed->Invoke();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(NoticeMessage::New()->kind, NoticeMessage::KindInfo);
}
} // namespace
