// Service results as coroutines of a behaviour: a finished result ends its coroutine in the first
// step, a pending one waits exactly until it completes; the enumerator members and the typed data.
#include <gtest/gtest.h>

#include "Game/Foundation/ServiceResult.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace ServiceResultTest
{
using scriptrt::Ref;

// Waits on a result as the game's callers do, and notes when the wait ended.
class ResultWaiter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ResultWaiter, QuellinEngine::CodeBehaviour);

public:
    bool finished;
    Ref<System::Collections::IEnumerator> WaitFor(Ref<Game::ServiceResult> result)
    {
        co_yield StartCoroutine(Ref<System::Collections::IEnumerator>(result));
        finished = true;
    }
};

class Payload : public System::Object
{
    SCRIPT_CLASS(Payload, System::Object);
};
} // namespace ServiceResultTest

SCRIPT_REFLECT(ServiceResultTest::ResultWaiter, "Game", SCRIPT_FIELD(finished), SCRIPT_METHOD(WaitFor));
SCRIPT_REFLECT(ServiceResultTest::Payload, "Game");

namespace
{
using namespace ServiceResultTest;
using FoundationTest::RaisedClass;
using Game::ServiceResult;

class ServiceResults : public FoundationTest::FrameWorld
{
protected:
    Ref<ResultWaiter> Waiter() { return QuellinEngine::GameObject::New("Waiter"_s)->AddComponent<ResultWaiter>(); }
};
} // namespace

TEST_F(ServiceResults, ANonPendingResultEndsItsCoroutineInTheFirstStep)
{
    for (bool failedFirst : {false, true})
    {
        Ref<ResultWaiter> waiter = Waiter();
        Ref<ServiceResult> result = ServiceResult::New();
        if (failedFirst)
            result->Fail("offline"_s);
        // The result's own coroutine ends at its first step, inside StartCoroutine; the waiter
        // goes on in the frame after.
        EXPECT_FALSE(result->MoveNext());
        waiter->StartCoroutine(waiter->WaitFor(result));
        Frame();
        EXPECT_TRUE(waiter->finished) << failedFirst;
        EXPECT_EQ(result->get_Failed(), failedFirst);
    }
}

TEST_F(ServiceResults, APendingResultWaitsExactlyUntilItCompletes)
{
    Ref<ResultWaiter> waiter = Waiter();
    Ref<ServiceResult> result = ServiceResult::New();
    result->Clear();
    result->set_Pending(true);
    waiter->StartCoroutine(waiter->WaitFor(result));
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame();
        EXPECT_FALSE(waiter->finished) << frame;
    }
    Ref<Payload> payload = Payload::New();
    result->Complete(payload);
    EXPECT_FALSE(waiter->finished); // nothing runs before the next step
    Frame();
    EXPECT_TRUE(waiter->finished);
    EXPECT_FALSE(result->get_Failed());
    EXPECT_EQ(result->get_Data().object(), payload.object());
}

TEST_F(ServiceResults, TheResultAsAnEnumerator)
{
    Ref<ServiceResult> result = ServiceResult::New();
    EXPECT_FALSE(result->MoveNext());
    result->set_Pending(true);
    EXPECT_TRUE(result->MoveNext());
    EXPECT_TRUE(result->MoveNext()); // a fresh iterator each time: never finishes while pending
    EXPECT_TRUE(result->get_Current() == nullptr);
    EXPECT_EQ(RaisedClass([&] { result->Reset(); }), "System.NotSupportedException");
    result->Complete();
    EXPECT_FALSE(result->MoveNext());
    EXPECT_TRUE(result->get_Current() == nullptr);

    // The wait iterator itself: one step per pending poll, then done for good.
    result->set_Pending(true);
    Ref<System::Collections::IEnumerator> wait = result->Wait();
    EXPECT_TRUE(wait->MoveNext());
    EXPECT_FALSE(wait->get_Current() == nullptr);
    result->Complete();
    EXPECT_FALSE(wait->MoveNext());
    result->set_Pending(true);
    EXPECT_FALSE(wait->MoveNext());
    EXPECT_EQ(RaisedClass([&] { wait->Reset(); }), "System.NotSupportedException");
}

TEST_F(ServiceResults, ClearFailAndCompleteSetTheirFields)
{
    Ref<ServiceResult> result = ServiceResult::New();
    EXPECT_TRUE(result->get_Message() == nullptr);
    EXPECT_TRUE(result->get_Done());
    result->Fail("no network"_s);
    result->set_Pending(true);
    result->Fail(); // keeps the message
    EXPECT_TRUE(result->get_Failed());
    EXPECT_FALSE(result->get_Pending());
    EXPECT_EQ(result->get_Message()->ToUTF8(), "no network");
    result->set_Data(Payload::New());
    result->Clear();
    EXPECT_FALSE(result->get_Failed());
    EXPECT_EQ(result->get_Message()->ToUTF8(), "");
    EXPECT_TRUE(result->get_Data() == nullptr);
}

TEST_F(ServiceResults, TheTypedDataIsNullACastOrTheCastError)
{
    Ref<Game::ServiceResult1<Payload>> typed = Game::ServiceResult1<Payload>::New();
    EXPECT_TRUE(typed->get_Data() == nullptr);
    Ref<Payload> payload = Payload::New();
    typed->set_Data(payload);
    EXPECT_EQ(typed->get_Data().object(), payload.object());
    typed->ServiceResult::set_Data("text"_s);
    EXPECT_EQ(RaisedClass([&] { typed->get_Data(); }), "System.InvalidCastException");
    EXPECT_EQ(std::string(typed->GetClassInfo()->name), "ServiceResult`1");
}
