// QuellinEngine.AsyncOperation handles over native operations.
#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "ScriptAPI/AsyncOperation.h"

namespace
{
using scriptrt::Ref;

class PrioritisedOperation : public ::AsyncOperation
{
public:
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.25f; }
    int32_t GetPriority() override { return priority; }
    void SetPriority(int32_t value) override { priority = value; }
    bool GetAllowSceneActivation() override { return allow; }
    void SetAllowSceneActivation(bool value) override { allow = value; }
    int32_t priority = 3;
    bool allow = true;
};

// A handle holding one reference on `operation`, as the engine hands them out.
Ref<QuellinEngine::AsyncOperation> HandleOf(::AsyncOperation* operation)
{
    ScriptingObjectPtr handle = ScriptingObjectNew(GetCommonScriptingClasses().asyncOperation);
    operation->Retain();
    ScriptingObjectSetRecordPtr(handle, operation);
    return Ref<QuellinEngine::AsyncOperation>(reinterpret_cast<QuellinEngine::AsyncOperation*>(handle));
}

TEST(AsyncOperationHandle, MembersReachTheNativeOperation)
{
    auto* operation = new PrioritisedOperation();
    Ref<QuellinEngine::AsyncOperation> handle = HandleOf(operation);
    EXPECT_FALSE(handle->get_isDone());
    EXPECT_FLOAT_EQ(0.25f, handle->get_progress());
    EXPECT_EQ(3, handle->get_priority());
    handle->set_allowSceneActivation(false);
    EXPECT_FALSE(handle->get_allowSceneActivation());
    {
        LogRecorder log;
        handle->set_priority(-5);
        EXPECT_EQ(1u, log.Count(kLogTypeError, "Priority can't be set to negative value"));
        EXPECT_EQ(1u, log.lines.size());
        EXPECT_EQ(0, handle->get_priority());
    }
    handle->set_priority(7);
    EXPECT_EQ(7, operation->priority);

    EXPECT_EQ(2, operation->GetReferenceCount());
    handle->Finalize();
    EXPECT_EQ(1, operation->GetReferenceCount()) << "the handle's reference is released";
    EXPECT_EQ("System.NullReferenceException: GetRef", RaisedBy([&] { handle->get_isDone(); }));
    operation->Release();
}

TEST(AsyncOperationHandle, EveryMemberOfAHandleWithoutAnOperationRaisesGetRef)
{
    Ref<QuellinEngine::AsyncOperation> handle = QuellinEngine::AsyncOperation::New();
    const std::string getRef = "System.NullReferenceException: GetRef";
    EXPECT_EQ(getRef, RaisedBy([&] { handle->get_isDone(); }));
    EXPECT_EQ(getRef, RaisedBy([&] { handle->get_progress(); }));
    EXPECT_EQ(getRef, RaisedBy([&] { handle->get_priority(); }));
    EXPECT_EQ(getRef, RaisedBy([&] { handle->set_priority(-1); }));
    EXPECT_EQ(getRef, RaisedBy([&] { handle->get_allowSceneActivation(); }));
    EXPECT_EQ(getRef, RaisedBy([&] { handle->set_allowSceneActivation(true); }));
    // Its finaliser has nothing to release and raises nothing.
    EXPECT_EQ("", RaisedBy([&] { handle->Finalize(); }));
}
} // namespace
