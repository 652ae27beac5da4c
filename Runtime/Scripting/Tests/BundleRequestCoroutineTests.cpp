// A coroutine that yields an AssetBundleCreateRequest handle waits for the native load under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"
#include "Runtime/Scripting/Tests/BehaviourWorld.h"

namespace
{
using Trace = std::vector<std::string>;
using BehaviourTest::Runner;

class LoadUnderTest : public AsyncOperation
{
public:
    bool IsDone() override { return loaded; }
    float GetProgress() override { return loaded ? 1.0f : 0.45f; }
    bool loaded = false;
};

class BundleRequestCoroutine : public BehaviourWorld
{
};

TEST_F(BundleRequestCoroutine, ResumesWhenTheBundleIsLoaded)
{
    ScriptingClassPtr requestClass = GetCommonScriptingClasses().assetBundleCreateRequest;
    if (requestClass == nullptr)
        GTEST_SKIP() << "the script API is not part of this world";
    CodeBehaviour* behaviour = AddScript(MakeGameObject("Loader"), Runner::Class());
    ASSERT_NE(behaviour, nullptr);
    auto* load = new LoadUnderTest();
    ScriptingObjectPtr handle = ScriptingObjectNew(requestClass);
    load->Retain(); // the handle's reference
    ScriptingObjectSetRecordPtr(handle, load);
    Runner::s_Wait = scriptrt::Ref<System::Object>(reinterpret_cast<System::Object*>(handle));
    TakeTrace();

    ASSERT_NE(StartCoroutineByName(*behaviour, "WaitMade", nullptr), nullptr);
    EXPECT_TRUE(load->HasCompletionCallback());
    Frame();
    EXPECT_EQ(TakeTrace(), Trace{});
    load->loaded = true;
    AsyncOperation::InvokeCompletionCallback(load);
    EXPECT_EQ(TakeTrace(), Trace{"made:done"});

    Runner::s_Wait = nullptr;
    load->Release();
}
} // namespace
