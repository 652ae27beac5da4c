// The playable graph as script code sees it: the handle and argument checks, input editing,
// the native refusals, casts, and a script playable that hears the Director's callbacks while a
// player plays its graph.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Bindings/PlayableBindings.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "ScriptAPI/Experimental/Director/AnimationPlayable.h"
#include "ScriptAPI/Experimental/Director/CustomAnimationPlayable.h"
#include "ScriptAPI/Experimental/Director/GenericMixerPlayable.h"
#include "ScriptAPI/Experimental/Director/Playable.h"
#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Reflect.h"

namespace D = QuellinEngine::Experimental::Director;
using scriptrt::Ref;
using ::testing::HasSubstr;
using NativePlayable = ::Playable;
using ScriptFrameData = QuellinEngine::Experimental::Director::FrameData;

namespace BindingsTest
{
// A script playable that writes down what the Director tells it.
class Recorder : public D::ScriptPlayable
{
    SCRIPT_CLASS(Recorder, D::ScriptPlayable);

public:
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    static std::vector<ScriptFrameData>& Frames()
    {
        static std::vector<ScriptFrameData> frames;
        return frames;
    }
    void PrepareFrame(ScriptFrameData info) override
    {
        Calls().push_back("PrepareFrame");
        Frames().push_back(info);
    }
    void ProcessFrame(ScriptFrameData info, Ref<System::Object>) override
    {
        Calls().push_back("ProcessFrame");
        Frames().push_back(info);
    }
    void OnSetTime(float time) override { Calls().push_back("OnSetTime " + std::to_string(time)); }
    void OnSetPlayState(D::PlayState state) override
    {
        Calls().push_back("OnSetPlayState " + std::to_string(static_cast<int>(state)));
    }
    void OnDestroy() override { Calls().push_back("OnDestroy"); }
};
} // namespace BindingsTest

SCRIPT_REFLECT(BindingsTest::Recorder, "BindingsTest");

namespace
{
const char kCreateText[] =
    "This playable is invalid. To create a valid playable, please use the Create method for your playable type";
const char kNullText[] =
    "This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on them.";
const char kDeletedText[] = "This playable is invalid. It may have been deleted.";

class Player : public DirectorPlayer
{
public:
    Player() : DirectorPlayer(kMemDirector, kCreateObjectDefault) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Mixers made from script, destroyed (and drained) at the end of each test.
class PlayableScript : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (D::Playable& handle : m_Made)
            if (handle.IsValid())
                handle.Destroy();
        ::Playables::DrainPendingDestructions();
    }

    D::Playable Mixer()
    {
        D::Playable handle = D::GenericMixerPlayable::Create().handle;
        m_Made.push_back(handle);
        return handle;
    }
    // A mixer with `count` mixers connected as its inputs.
    D::Playable MixerWithInputs(int count)
    {
        D::Playable target = Mixer();
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(D::Playable::Connect(Mixer(), target, -1, -1));
        return target;
    }
    static NativePlayable* Native(const D::Playable& handle)
    {
        return GetPlayable(PlayableHandle{static_cast<PlayableHandleRecord*>(handle.m_Ptr), handle.m_Version});
    }

    std::vector<D::Playable> m_Made;
};

TEST_F(PlayableScript, EveryCallChecksItsHandleFirst)
{
    D::Playable stale = Mixer();
    D::Playable copy = stale;
    stale.Destroy();
    const struct
    {
        const char* name;
        D::Playable handle;
        std::string raised;
    } cases[] = {
        {"never created", D::Playable{}, std::string("System.InvalidOperationException: ") + kCreateText},
        // Version 0 is told apart before the missing record.
        {"version 0 with a record", D::Playable{copy.m_Ptr, 0},
         std::string("System.InvalidOperationException: ") + kCreateText},
        {"the empty place", D::Playable{nullptr, 10}, std::string("System.NullReferenceException: ") + kNullText},
        {"destroyed", copy, std::string("System.InvalidOperationException: ") + kDeletedText},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        D::Playable handle = c.handle;
        EXPECT_FALSE(handle.IsValid());
        EXPECT_EQ(RaisedBy([&] { handle.get_inputCount(); }), c.raised);
        EXPECT_EQ(RaisedBy([&] { handle.set_time(1.0); }), c.raised);
        EXPECT_EQ(RaisedBy([&] { handle.GetInput(0); }), c.raised);
        EXPECT_EQ(RaisedBy([&] { handle.Destroy(); }), c.raised);
    }
}

TEST_F(PlayableScript, AConnectionChecksItsSourceWithTheArgumentTexts)
{
    D::Playable target = Mixer();
    D::Playable stale = Mixer();
    stale.Destroy();
    EXPECT_EQ(RaisedBy([&] { D::Playable::Connect(D::Playable{}, target, -1, -1); }),
              "System.ArgumentException: The playable passed as an argument is invalid. To create a valid playable, "
              "please use the appropriate Create method");
    EXPECT_EQ(RaisedBy([&] { D::Playable::Connect(stale, target, -1, -1); }),
              "System.InvalidOperationException: The playable passed as an argument is invalid. It may have been "
              "deleted.");
    EXPECT_EQ(target.get_inputCount(), 0);

    // The empty place read back from an input connects an empty input of weight 1.
    const D::Playable empty = target.GetInput(5);
    EXPECT_EQ(empty.m_Ptr, nullptr);
    EXPECT_EQ(empty.m_Version, 10);
    EXPECT_TRUE(D::Playable::Connect(empty, target, -1, -1));
    ASSERT_EQ(target.get_inputCount(), 1);
    EXPECT_FALSE(target.GetInput(0).IsValid());
    EXPECT_EQ(target.GetInputWeight(0), 1.0f);
    // Weights outside the inputs read 0.
    EXPECT_EQ(target.GetInputWeight(-1), 0.0f);
    EXPECT_EQ(target.GetInputWeight(1), 0.0f);
}

TEST_F(PlayableScript, ValidateInputIndexAcceptsOnlyExistingInputsOrTheNextFreeOne)
{
    D::Playable target = MixerWithInputs(2);
    const struct
    {
        int32_t index;
        bool acceptAny;
        bool raises;
    } cases[] = {{-1, true, false}, {-1, false, true}, {0, false, false}, {1, false, false},
                 {2, false, true},  {2, true, true},   {-2, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + (c.acceptAny ? " any" : ""));
        const std::string raised = RaisedBy([&] { target.ValidateInputIndex(c.index, c.acceptAny); });
        if (c.raises)
            EXPECT_THAT(raised, HasSubstr("System.IndexOutOfRangeException"));
        else
            EXPECT_EQ(raised, "");
    }
    // A bad index raises before the weight changes.
    EXPECT_THAT(RaisedBy([&] { target.SetInputWeight(2, 0.5f); }), HasSubstr("IndexOutOfRange"));
    EXPECT_THAT(RaisedBy([&] { D::Playable::Disconnect(target, 2); }), HasSubstr("IndexOutOfRange"));
}

TEST_F(PlayableScript, InputEditsOfAnAnimationPlayable)
{
    D::AnimationPlayable node{MixerWithInputs(3)};
    D::Playable extra = Mixer();
    EXPECT_EQ(node.AppendInput(extra), 3);
    EXPECT_TRUE(node.GetInput(3).Equals(scriptrt::Box(extra)));
    // The same source again: its output is taken, so the append fails.
    EXPECT_THAT(RaisedBy([&] { node.AppendInput(extra); }), HasSubstr("System.InvalidOperationException"));
    EXPECT_EQ(node.get_inputCount(), 4);

    // Replacing one input frees the old source's output for another parent.
    D::Playable old = node.GetInput(1);
    D::Playable replacement = Mixer();
    EXPECT_TRUE(node.ReplaceInput(replacement, 1));
    EXPECT_TRUE(node.GetInput(1).Equals(scriptrt::Box(replacement)));
    EXPECT_FALSE(old.GetOutput(0).IsValid());

    D::Playable first = node.GetInput(0);
    EXPECT_TRUE(node.ClearInput(0));
    EXPECT_FALSE(node.GetInput(0).IsValid());
    EXPECT_FALSE(first.GetOutput(0).IsValid());
    EXPECT_TRUE(node.ClearInputs());
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(node.GetInput(i).IsValid()) << i;
}

TEST_F(PlayableScript, ReplaceInputsConnectsTheSourcesAndSilencesTheRest)
{
    D::Playable target = MixerWithInputs(4);
    for (int32_t i = 0; i < 4; ++i)
        target.SetInputWeight(i, 0.5f);
    D::Playable a = Mixer();
    D::Playable b = Mixer();
    Ref<System::Collections::Generic::List<D::Playable>> two = System::Collections::Generic::List<D::Playable>::New();
    two->Add(a);
    two->Add(b);
    EXPECT_TRUE(D::AnimationPlayableUtilities::ReplaceInputs(target, two));
    ASSERT_EQ(target.get_inputCount(), 4);
    EXPECT_TRUE(target.GetInput(0).Equals(scriptrt::Box(a)));
    EXPECT_TRUE(target.GetInput(1).Equals(scriptrt::Box(b)));
    const float weights[] = {1.0f, 1.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(target.GetInputWeight(i), weights[i]) << i;
    EXPECT_FALSE(target.GetInput(2).IsValid());
    EXPECT_FALSE(target.GetInput(3).IsValid());

    Ref<System::Collections::Generic::List<D::Playable>> none = System::Collections::Generic::List<D::Playable>::New();
    EXPECT_FALSE(D::AnimationPlayableUtilities::ReplaceInputs(target, none));
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(target.GetInput(i).IsValid()) << i;
        EXPECT_EQ(target.GetInputWeight(i), 0.0f) << i;
    }
    EXPECT_FALSE(a.GetOutput(0).IsValid());
}

TEST_F(PlayableScript, NodesThatRefuseChangesLogAndStayAsTheyAre)
{
    D::Playable target = MixerWithInputs(1);
    D::Playable source = Mixer();
    const char* weights = "Cannot change weights on playables where canSetWeights is false.";
    const char* inputs = "Cannot change inputs on playables where canChangeInputs is false.";
    const char* destroy = "Cannot destroy playables where canDestroy is false.";
    Native(target)->SetFlags(kPlayableCannotChangeInputs | kPlayableCannotSetWeights | kPlayableCannotDestroy);
    LogRecorder log;
    target.SetInputWeight(0, 0.25f);
    EXPECT_FALSE(D::Playable::Connect(source, target, -1, -1));
    D::Playable::Disconnect(target, 0);
    target.Destroy();
    EXPECT_EQ(log.Count(kLogTypeError, weights), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, inputs), 2u);
    EXPECT_EQ(log.Count(kLogTypeError, destroy), 1u);
    EXPECT_TRUE(target.IsValid());
    EXPECT_EQ(target.get_inputCount(), 1);
    EXPECT_TRUE(target.GetInput(0).IsValid());
    EXPECT_EQ(target.GetInputWeight(0), 1.0f);
    EXPECT_FALSE(source.GetOutput(0).IsValid());
    Native(target)->SetFlags(0);
}

TEST_F(PlayableScript, DestroyingInvalidatesEveryCopyAndTakesTheInputs)
{
    D::Playable root = MixerWithInputs(1);
    D::Playable child = root.GetInput(0);
    D::Playable copy = root;
    EXPECT_TRUE(copy.Equals(scriptrt::Box(root)));
    EXPECT_EQ(copy.GetHashCode(), root.GetHashCode());
    EXPECT_FALSE(copy.Equals(Ref<System::Object>()));
    root.Destroy();
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(child.GetOutput(0).IsValid()) << "the child was disconnected";
    // The child goes with its parent at the next drain; its handle stays stale after that.
    ::Playables::DrainPendingDestructions();
    EXPECT_FALSE(child.IsValid());
    EXPECT_EQ(RaisedBy([&] { child.get_time(); }), std::string("System.InvalidOperationException: ") + kDeletedText);
}

TEST_F(PlayableScript, CastToAnswersTheTypesTheNodeIs)
{
    D::Playable mixer = Mixer();
    Ref<System::Object> cast = D::Playables::CastTo(mixer, scriptrt::typeof<D::Playable>());
    ASSERT_NE(cast.object(), nullptr);
    EXPECT_TRUE(mixer.Equals(cast));
    EXPECT_EQ(RaisedBy([&] { D::Playables::CastTo(mixer, scriptrt::typeof<D::AnimationClipPlayable>()); }),
              "System.InvalidCastException: Invalid cast between unrelated Playable types");
    // A stale version gives null rather than raising; no record raises.
    EXPECT_EQ(D::Playables::CastToInternal(scriptrt::typeof<D::Playable>(), mixer.m_Ptr, mixer.m_Version + 1).object(),
              nullptr);
    EXPECT_EQ(RaisedBy([&] { D::Playables::CastToInternal(scriptrt::typeof<D::Playable>(), nullptr, 10); }),
              "System.NullReferenceException: (null)");
}

TEST_F(PlayableScript, AnimationPlayablesAnswerTheirOwnTypeAndAnimationPlayable)
{
    AnimationClipPlayable* clip = new AnimationClipPlayable;
    const PlayableHandle native = GetHandle(clip);
    const D::Playable handle{native.record, native.version};
    Ref<System::Object> asClip = D::Playables::CastTo(handle, scriptrt::typeof<D::AnimationClipPlayable>());
    ASSERT_NE(asClip.object(), nullptr);
    EXPECT_EQ(scriptrt::Unbox<D::AnimationClipPlayable>(asClip).handle.m_Ptr, handle.m_Ptr);
    EXPECT_NE(D::Playables::CastTo(handle, scriptrt::typeof<D::AnimationPlayable>()).object(), nullptr);
    EXPECT_EQ(RaisedBy([&] { D::Playables::CastTo(handle, scriptrt::typeof<D::AnimationMixerPlayable>()); }),
              "System.InvalidCastException: Invalid cast between unrelated Playable types");
    // Script may not rewire a clip playable.
    LogRecorder log;
    EXPECT_FALSE(D::Playable::Connect(Mixer(), handle, -1, -1));
    EXPECT_EQ(log.Count(kLogTypeError, "Cannot change inputs on playables where canChangeInputs is false."), 1u);
    ::Playables::InternalDestroy(clip);
}

TEST_F(PlayableScript, ACustomAnimationPlayableMadeByScriptRaises)
{
    EXPECT_THAT(RaisedBy([] { D::CustomAnimationPlayable::New(); }),
                HasSubstr("System.InvalidOperationException: QuellinEngine.Experimental.Director."
                          "CustomAnimationPlayable is a playable the engine creates."));
    EXPECT_THAT(RaisedBy([] { BindingsTest::Recorder::New(); }), HasSubstr("BindingsTest.Recorder"));
    EXPECT_THAT(RaisedBy([] { D::CustomAnimationPlayable::ToPlayable(Ref<D::CustomAnimationPlayable>()); }),
                HasSubstr("System.NullReferenceException"));
}

TEST_F(PlayableScript, AScriptPlayableHearsTheDirector)
{
    BindingsTest::Recorder::Calls().clear();
    BindingsTest::Recorder::Frames().clear();
    NativePlayable* native = nullptr;
    ScriptingObjectPtr object = CreateScriptPlayable(BindingsTest::Recorder::Class(), 0, &native);
    ASSERT_NE(object, nullptr);
    Ref<BindingsTest::Recorder> recorder(reinterpret_cast<BindingsTest::Recorder*>(object));
    D::Playable handle = recorder->get_handle();
    ASSERT_TRUE(handle.IsValid()) << "the handle is set before the constructor runs";
    EXPECT_EQ(Native(handle), native);
    EXPECT_FALSE(native->CanRunInJob());

    Player player;
    DirectorManager& director = GetDirectorManager();
    player.Play(GetHandle(native).record, nullptr);
    // Binding walks the tree once, at update 0, to learn its shape.
    EXPECT_EQ(BindingsTest::Recorder::Calls(), (std::vector<std::string>{"PrepareFrame"}));
    EXPECT_EQ(BindingsTest::Recorder::Frames().at(0).m_UpdateId, 0);
    BindingsTest::Recorder::Calls().clear();
    BindingsTest::Recorder::Frames().clear();
    director.SetFrameTimes({0.5f, 0.5f, 0.02f, 2.0f});
    director.UpdatePerFrameTimes();
    director.ProcessFrame(2);
    ASSERT_EQ(BindingsTest::Recorder::Calls(), (std::vector<std::string>{"PrepareFrame", "ProcessFrame"}));
    for (const ScriptFrameData& frame : BindingsTest::Recorder::Frames())
    {
        EXPECT_EQ(frame.m_UpdateId, 1);
        EXPECT_EQ(frame.m_Time, 0.5);
        EXPECT_EQ(frame.m_LastTime, 0.0);
        EXPECT_EQ(frame.m_TimeScale, 2.0f);
    }

    BindingsTest::Recorder::Calls().clear();
    recorder->set_time(1.5);
    recorder->set_state(D::PlayState::Paused);
    recorder->Destroy();
    player.Stop();
    director.ProcessFrame(2); // drains the destruction
    EXPECT_EQ(BindingsTest::Recorder::Calls(),
              (std::vector<std::string>{"OnSetTime 1.500000", "OnSetPlayState 0", "OnDestroy"}));
    EXPECT_FALSE(handle.IsValid());
}
TEST(DirectorPlayer, IsTheAbstractBehaviourOfClass320)
{
    const RTTI* type = TypeManager::Get().ClassIDToRTTI(320);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->className, "DirectorPlayer");
    EXPECT_TRUE(type->isAbstract);
    EXPECT_EQ(type->base, TypeOf<Behaviour>());
}

TEST_F(PlayableScript, LeavingPlayModeDrainsTheDestructionsAndForgetsTheCallbackLookups)
{
    NativePlayable* native = nullptr;
    ScriptingObjectPtr object = CreateScriptPlayable(BindingsTest::Recorder::Class(), 0, &native);
    ASSERT_NE(object, nullptr);
    Ref<BindingsTest::Recorder> recorder(reinterpret_cast<BindingsTest::Recorder*>(object));
    D::Playable handle = recorder->get_handle();
    BindingsTest::Recorder::Calls().clear();
    GetDirectorManager(); // the manager joins the list when it is made
    handle.Destroy();
    EXPECT_EQ(::Playables::PendingDestructionCount(), 1);
    GetGlobalCallbacks().exitPlayMode.Invoke();
    EXPECT_EQ(::Playables::PendingDestructionCount(), 0);
    EXPECT_EQ(BindingsTest::Recorder::Calls(), (std::vector<std::string>{"OnDestroy"}));
}
} // namespace
