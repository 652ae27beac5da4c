// Coroutines that yield an asynchronous operation's handle: resumed by the operation's completion,
// or in the next frame when it is done already or another coroutine yields it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"
#include "Runtime/Scripting/Tests/BehaviourWorld.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using Trace = std::vector<std::string>;
using BehaviourTest::Runner;

const char kYieldedTwice[] = "This asynchronous operation is already being yielded from another coroutine. An "
                             "asynchronous operation can only be yielded once.";

// An operation the test finishes by hand.
class ManualOperation : public AsyncOperation
{
public:
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.5f; }
    bool done = false;
};

class CoroutineOperations : public BehaviourWorld
{
protected:
    void SetUp() override
    {
        BehaviourWorld::SetUp();
        behaviour = AddScript(MakeGameObject("Loader"), Runner::Class());
        ASSERT_NE(behaviour, nullptr);
        operation = new ManualOperation();
        ScriptingObjectPtr handle = ScriptingObjectNew(GetCommonScriptingClasses().asyncOperation);
        ASSERT_NE(handle, nullptr);
        operation->Retain(); // the handle's reference
        ScriptingObjectSetRecordPtr(handle, operation);
        Runner::s_Wait = scriptrt::Ref<System::Object>(reinterpret_cast<System::Object*>(handle));
        TakeTrace();
    }
    void TearDown() override
    {
        Runner::s_Wait = nullptr;
        BehaviourWorld::TearDown();
        operation->Release();
    }

    CodeBehaviour* behaviour = nullptr;
    ManualOperation* operation = nullptr;
};

TEST_F(CoroutineOperations, CompletionResumesTheCoroutine)
{
    ASSERT_NE(StartCoroutineByName(*behaviour, "WaitMade", nullptr), nullptr);
    EXPECT_TRUE(operation->HasCompletionCallback());
    Frame();
    Frame();
    EXPECT_EQ(TakeTrace(), Trace{});
    operation->done = true;
    AsyncOperation::InvokeCompletionCallback(operation);
    EXPECT_EQ(TakeTrace(), Trace{"made:done"});
    EXPECT_FALSE(operation->HasCompletionCallback());
}

TEST_F(CoroutineOperations, AFinishedOperationResumesInTheNextFrame)
{
    operation->done = true;
    ASSERT_NE(StartCoroutineByName(*behaviour, "WaitMade", nullptr), nullptr);
    EXPECT_EQ(TakeTrace(), Trace{});
    EXPECT_FALSE(operation->HasCompletionCallback());
    Frame();
    EXPECT_EQ(TakeTrace(), Trace{"made:done"});
}

TEST_F(CoroutineOperations, ASecondYieldIsRefusedAndResumesInTheNextFrame)
{
    LogRecorder log;
    ASSERT_NE(StartCoroutineByName(*behaviour, "WaitMade", nullptr), nullptr);
    ASSERT_NE(StartCoroutineByName(*behaviour, "WaitMade", nullptr), nullptr);
    EXPECT_EQ(1u, log.Count(kLogTypeError, kYieldedTwice));
    Frame();
    EXPECT_EQ(TakeTrace(), Trace{"made:done"}) << "the second coroutine";
    operation->done = true;
    AsyncOperation::InvokeCompletionCallback(operation);
    EXPECT_EQ(TakeTrace(), Trace{"made:done"}) << "the first, at completion";
}

TEST_F(CoroutineOperations, StoppingLetsGoOfTheOperation)
{
    const int32_t before = operation->GetReferenceCount();
    ASSERT_NE(StartCoroutineByName(*behaviour, "WaitMade", nullptr), nullptr);
    EXPECT_EQ(before + 1, operation->GetReferenceCount());
    StopAllCoroutines(*behaviour);
    // The completion callback still holds the coroutine; completing ends it without resuming.
    operation->done = true;
    AsyncOperation::InvokeCompletionCallback(operation);
    EXPECT_EQ(before, operation->GetReferenceCount());
    Frame();
    EXPECT_EQ(TakeTrace(), Trace{});
}
} // namespace
