#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/Director/Tests/DirectorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class PlayableTests : public ::testing::Test
{
protected:
    void SetUp() override { DirectorTest::InstallHooks(); }
    void TearDown() override
    {
        Playables::DrainPendingDestructions();
        ClearPlayableCallbackCache();
        SetPlayableScriptHooks({});
        DirectorTest::FreeObjects();
    }

    size_t Errors(const std::string& text) const
    {
        size_t count = 0;
        for (const LogCapture::Callback& line : log.callbacks)
            count += line.type == kLogTypeError && line.message.find(text) != std::string::npos;
        return count;
    }

    LogCapture log;
};

struct Owned
{
    std::vector<std::unique_ptr<Playable>> all;
    Playable* Make(int32_t kind = 3)
    {
        all.push_back(std::make_unique<Playable>(kind));
        return all.back().get();
    }
};

TEST_F(PlayableTests, ConnectingAUsedOutputLogsThePortAndChangesNothing)
{
    Owned owned;
    Playable* source = owned.Make();
    Playable* first = owned.Make();
    Playable* second = owned.Make();
    ASSERT_TRUE(Playables::ConnectInternal(source, first, 0, -1));

    EXPECT_FALSE(Playables::ConnectInternal(source, second, 0, -1));
    EXPECT_EQ(Errors("Cannot connect output 0, it is already connected, the tree topology will be invalid. "
                     "Disconnect it first"),
              1u);
    EXPECT_EQ(source->GetOutput(0), first);
    EXPECT_EQ(second->GetInputCount(), 0);
    EXPECT_EQ(first->GetInput(0), source);
}

TEST_F(PlayableTests, ConnectCasesTable)
{
    struct Case
    {
        const char* name;
        int32_t outPort;
        int32_t inPort;
        bool expected;
        const char* error; // "" for none
    };
    const Case cases[] = {
        {"append", 0, -1, true, ""},
        {"output -1 means port 0", -1, -1, true, ""},
        {"output below -1", -2, -1, false, ""},
        {"missing output port", 1, -1, false,
         "attempting to explicitely set an output connection to a non-existing port"},
        {"input past the end", 0, 1, false, ""},
        {"input below -1", 0, -2, false, ""},
        {"existing input", 0, 0, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.Clear();
        Owned owned;
        Playable* source = owned.Make();
        Playable* target = owned.Make();
        ASSERT_TRUE(Playables::ConnectInternal(nullptr, target, 0, -1)); // one empty input
        EXPECT_EQ(Playables::ConnectInternal(source, target, c.outPort, c.inPort), c.expected);
        EXPECT_EQ(source->GetOutput(0), c.expected ? target : nullptr) << "a failure leaves the output empty";
        EXPECT_EQ(Errors(c.error), *c.error ? 1u : log.callbacks.size());
    }
}

TEST_F(PlayableTests, NullSourceAppendsAnEmptyInputOfWeightOne)
{
    Owned owned;
    Playable* target = owned.Make();
    EXPECT_TRUE(Playables::ConnectInternal(nullptr, target, 0, -1));
    ASSERT_EQ(target->GetInputCount(), 1);
    EXPECT_EQ(target->GetInput(0), nullptr);
    EXPECT_EQ(Playable::GetInputWeight(target, 0), 1.0f);
    EXPECT_TRUE(Playables::ConnectInternal(owned.Make(), nullptr, 0, -1)) << "no target: nothing to do";
}

TEST_F(PlayableTests, GrowthMovesToLargerRecordsKeepingEntries)
{
    Owned owned;
    Playable* mixer = owned.Make();
    std::vector<Playable*> inputs;
    // Each class holds (4 << c) - 1 inputs before it moves; class 4 then grows in place.
    const struct
    {
        int32_t inputs;
        int32_t sizeClass;
    } steps[] = {{3, 0}, {4, 1}, {7, 1}, {8, 2}, {16, 3}, {32, 4}, {64, 4}, {100, 4}};
    for (const auto& step : steps)
    {
        while (mixer->GetInputCount() < step.inputs)
        {
            inputs.push_back(owned.Make());
            ASSERT_TRUE(Playables::ConnectInternal(inputs.back(), mixer, 0, -1));
            Playable::SetInputWeight(mixer, mixer->GetInputCount() - 1, 0.01f * static_cast<float>(inputs.size()));
        }
        EXPECT_EQ(mixer->GetConnectionClass(), step.sizeClass) << step.inputs << " inputs";
        EXPECT_EQ(mixer->GetOutputCount(), 1);
        for (int32_t i = 0; i < mixer->GetInputCount(); ++i)
        {
            ASSERT_EQ(mixer->GetInput(i), inputs[i]);
            ASSERT_FLOAT_EQ(Playable::GetInputWeight(mixer, i), 0.01f * static_cast<float>(i + 1));
        }
    }
}

TEST_F(PlayableTests, WeightsIgnoreNegativeValuesAndOutOfRangeIndices)
{
    Owned owned;
    Playable* mixer = owned.Make();
    Playables::ConnectInternal(owned.Make(), mixer, 0, -1);
    Playables::ConnectInternal(owned.Make(), mixer, 0, -1);
    Playable::SetInputWeight(mixer, 0, 0.25f);

    const struct
    {
        int32_t index;
        float weight;
        float expected0;
        float expected1;
    } cases[] = {
        {0, -0.5f, 0.25f, 1.0f}, {0, 0.0f, 0.0f, 1.0f},  {1, 3.0f, 0.0f, 3.0f},
        {2, 0.5f, 0.0f, 3.0f},   {-1, 0.5f, 0.0f, 3.0f},
    };
    for (const auto& c : cases)
    {
        Playable::SetInputWeight(mixer, c.index, c.weight);
        EXPECT_EQ(Playable::GetInputWeight(mixer, 0), c.expected0) << c.index << " " << c.weight;
        EXPECT_EQ(Playable::GetInputWeight(mixer, 1), c.expected1) << c.index << " " << c.weight;
    }
    EXPECT_EQ(Playable::GetInputWeight(mixer, 5), -1.0f);
    EXPECT_EQ(Playable::GetInputWeight(mixer, -1), -1.0f);
}

TEST_F(PlayableTests, DisconnectClearsBothSidesAndKeepsTheWeight)
{
    Owned owned;
    Playable* mixer = owned.Make();
    Playable* a = owned.Make();
    Playable* b = owned.Make();
    Playables::ConnectInternal(a, mixer, 0, -1);
    Playables::ConnectInternal(b, mixer, 0, -1);
    Playable::SetInputWeight(mixer, 1, 0.5f);

    Playables::DisconnectInternal(mixer, 7);
    EXPECT_EQ(Errors("Attempt to disconnect invalid input (7)"), 1u);
    EXPECT_EQ(mixer->GetInput(0), a);
    EXPECT_EQ(mixer->GetInput(1), b);

    Playables::DisconnectInternal(mixer, 1);
    EXPECT_EQ(mixer->GetInputCount(), 2);
    EXPECT_EQ(mixer->GetInput(1), nullptr);
    EXPECT_EQ(b->GetOutput(0), nullptr);
    EXPECT_EQ(Playable::GetInputWeight(mixer, 1), 0.5f);
    EXPECT_TRUE(Playables::ConnectInternal(b, owned.Make(), 0, -1)) << "the freed output connects again";
    Playables::DisconnectInternal(nullptr, 0);
    EXPECT_EQ(log.callbacks.size(), 1u);
}

TEST_F(PlayableTests, DestroyTakesTheInputSubtreeOnceAndStalesHandles)
{
    Playable* root = new Playable(3);
    Playable* child = new Playable(3);
    Playable* grandchild = new Playable(3);
    Playable* outside = new Playable(3);
    Playables::ConnectInternal(child, root, 0, -1);
    Playables::ConnectInternal(grandchild, child, 0, -1);
    Playables::ConnectInternal(root, outside, 0, -1);
    const PlayableHandle rootHandle = GetHandle(root);
    const PlayableHandle grandchildHandle = GetHandle(grandchild);
    ASSERT_TRUE(PlayableHandle::IsValid(rootHandle));

    Playables::InternalDestroy(root);
    Playables::InternalDestroy(root);
    EXPECT_EQ(Playables::PendingDestructionCount(), 3) << "the second request is ignored";
    EXPECT_EQ(root->GetInput(0), nullptr);
    EXPECT_EQ(child->GetOutput(0), nullptr);

    // The script side bumps the version when it asks for the destruction.
    rootHandle.record->version += 1;
    grandchildHandle.record->version += 1;
    EXPECT_FALSE(PlayableHandle::IsValid(rootHandle));
    EXPECT_EQ(GetPlayable(grandchildHandle), nullptr);

    Playables::DrainPendingDestructions();
    EXPECT_EQ(Playables::PendingDestructionCount(), 0);
    Playables::DisconnectInternal(outside, 0);
    delete outside;
}

TEST_F(PlayableTests, HandlesComeFromThePoolThenFreshRecords)
{
    Owned owned;
    FillPlayableHandlePool();
    Playable* pooled = owned.Make();
    const PlayableHandle handle = GetHandle(pooled);
    EXPECT_EQ(handle.version, 11);
    EXPECT_EQ(GetHandle(pooled), handle) << "the record is created once";
    EXPECT_EQ(GetPlayable(handle), pooled);
    EXPECT_FALSE(PlayableHandle::IsValid(PlayableHandle::Null()));
    EXPECT_FALSE(PlayableHandle::IsValid({handle.record, 12}));
    EXPECT_EQ(GetHandle(nullptr), PlayableHandle::Null());
}

TEST_F(PlayableTests, GenericMixerIsKindThreeWithoutScriptAndRunsInJobs)
{
    const PlayableHandle handle = GenericMixerPlayable::InternalCreate();
    Playable* mixer = GetPlayable(handle);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->GetKind(), 3);
    EXPECT_EQ(mixer->GetPlayState(), kPlayStatePlaying);
    EXPECT_EQ(mixer->GetOutputCount(), 1);
    EXPECT_EQ(mixer->GetScriptObject(), nullptr);
    EXPECT_EQ(mixer->GetScriptClass(), &DirectorTest::g_PlayableClass);
    EXPECT_EQ(mixer->GetCallbacksIndex(), -1) << "no script: nothing to look up";
    EXPECT_TRUE(mixer->CanRunInJob());
    Playables::InternalDestroy(mixer);
}

TEST_F(PlayableTests, ScriptCallbacksReceiveTimeStateAndDestroy)
{
    ScriptClass scripted;
    scripted.base = &DirectorTest::g_PlayableClass;
    scripted.methods = {"PrepareFrame", "ProcessFrame", "OnSetTime", "OnSetPlayState", "OnDestroy"};
    Playable* parent = new Playable(&scripted, 3);
    Playable* child = new Playable(&scripted, 3);
    Playables::ConnectInternal(child, parent, 0, -1);
    ScriptObject* parentObject = parent->GetScriptObject();
    ScriptObject* childObject = child->GetScriptObject();
    ASSERT_NE(parentObject, nullptr);
    EXPECT_GT(parent->GetCallbacksIndex(), 0);
    EXPECT_FALSE(parent->CanRunInJob());

    parent->SetTime(1.5);
    parent->SetPlayState(kPlayStatePaused);
    FrameData frame;
    frame.updateId = 4;
    frame.time = 2.0;
    frame.previousTime = 1.5;
    frame.timeScale = 0.5f;
    parent->PrepareFrame(frame);
    parent->ProcessFrame(0, frame, nullptr);
    Playables::InternalDestroy(parent);
    Playables::DrainPendingDestructions();

    const std::vector<std::string> expectedParent = {"OnSetTime 1.500000", "OnSetPlayState 0", "PrepareFrame",
                                                     "ProcessFrame", "OnDestroy"};
    EXPECT_EQ(parentObject->calls, expectedParent);
    const std::vector<std::string> expectedChild = {"OnSetTime 1.500000", "OnSetPlayState 0", "OnDestroy"};
    EXPECT_EQ(childObject->calls, expectedChild);
    ASSERT_EQ(parentObject->frames.size(), 2u);
    EXPECT_EQ(parentObject->frames[1].updateId, 4);
    EXPECT_EQ(parentObject->frames[1].time, 2.0);
    EXPECT_EQ(parentObject->frames[1].previousTime, 1.5);
    EXPECT_EQ(parentObject->frames[1].timeScale, 0.5f);
}

TEST_F(PlayableTests, CallbackLookupStripsGenericsAndCachesMisses)
{
    ScriptClass withCallback;
    withCallback.base = &DirectorTest::g_PlayableClass;
    withCallback.methods = {"ProcessFrame"};
    ScriptClass genericInstance;
    genericInstance.base = &withCallback;
    genericInstance.generic = true;
    ScriptClass plain;
    plain.base = &DirectorTest::g_PlayableClass;
    ScriptClass onlyTopHasIt;
    // Methods of the topmost class do not count: every playable class has them there.
    DirectorTest::g_PlayableClass.methods = {"PrepareFrame"};

    const int16_t index = LookupPlayableCallbacks(&withCallback);
    EXPECT_GT(index, 0);
    EXPECT_EQ(LookupPlayableCallbacks(&genericInstance), index);
    EXPECT_NE(GetPlayableCallbacks(index).entries[kPlayableCallbackProcessFrame].method, nullptr);
    EXPECT_EQ(GetPlayableCallbacks(index).entries[kPlayableCallbackPrepareFrame].method, nullptr);

    EXPECT_EQ(LookupPlayableCallbacks(&plain), -1);
    const int lookups = DirectorTest::g_FindMethodCalls;
    EXPECT_EQ(LookupPlayableCallbacks(&plain), -1);
    EXPECT_EQ(DirectorTest::g_FindMethodCalls, lookups) << "a miss is cached";
    onlyTopHasIt.base = nullptr;
    onlyTopHasIt.methods = {"OnDestroy"};
    EXPECT_EQ(LookupPlayableCallbacks(&onlyTopHasIt), -1);
    DirectorTest::g_PlayableClass.methods.clear();
}

TEST_F(PlayableTests, CastGivesABoundObjectOnlyForItsOwnType)
{
    ScriptClass scripted;
    scripted.base = &DirectorTest::g_PlayableClass;
    ScriptClass unrelated;
    unrelated.base = &DirectorTest::g_PlayableClass;
    std::unique_ptr<Playable> playable = std::make_unique<Playable>(&scripted, 3);

    EXPECT_EQ(Playables::CastToInternal(playable.get(), &unrelated), nullptr);
    ScriptObject* cast = Playables::CastToInternal(playable.get(), &scripted);
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->klass, &scripted);
    EXPECT_EQ(GetPlayable(cast->handle), playable.get());
}

TEST_F(PlayableTests, PoolsRecycleAndRefillOncePerFrame)
{
    const int32_t inUseBefore = GetPlayableConnectionInUse(2);
    PlayableConnections* record = AcquirePlayableConnections(2);
    EXPECT_EQ(record->inputs.capacity(), 16u);
    EXPECT_EQ(record->sizeClass, 2);
    EXPECT_EQ(GetPlayableConnectionInUse(2), inUseBefore + 1);
    ReleasePlayableConnections(record);
    EXPECT_EQ(GetPlayableConnectionInUse(2), inUseBefore);

    // Take records until the pool is empty and a new one had to be made.
    std::vector<PlayableConnections*> taken;
    const int32_t totalBefore = GetPlayableConnectionTotal(2);
    do
        taken.push_back(AcquirePlayableConnections(2));
    while (GetPlayableConnectionTotal(2) == totalBefore);
    const int32_t total = GetPlayableConnectionTotal(2);

    RefillPlayableConnectionPools();
    EXPECT_EQ(GetPlayableConnectionTotal(2), 2 * total) << "an empty pool gets total x 1.0 new records";
    RefillPlayableConnectionPools();
    EXPECT_EQ(GetPlayableConnectionTotal(2), 2 * total) << "nothing was allocated since the refill";
    const int32_t totalNow = GetPlayableConnectionTotal(2);
    taken.push_back(AcquirePlayableConnections(2));
    EXPECT_EQ(GetPlayableConnectionTotal(2), totalNow) << "the refilled pool serves the next request";
    for (PlayableConnections* each : taken)
        ReleasePlayableConnections(each);
    EXPECT_EQ(GetPlayableConnectionInUse(2), inUseBefore);
}
} // namespace
