// Managed exceptions: the Thrown hierarchy, roots during unwinding, native raising, messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "ExpectThrown.h"
#include "TestClasses.h"
#include "scriptrt/GC.h"

using namespace scriptrt;
using namespace RtTest;

namespace
{

// A destructor that runs during unwinding, collects and churns the heap.
struct CollectOnUnwind
{
    ~CollectOnUnwind()
    {
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 2000; ++j)
                scriptrt::New<Unit>()->hitPoints = -1;
            GCCollect();
        }
    }
};

// The only reference to the exception is the Thrown root once this frame is gone.
[[noreturn]] __attribute__((noinline)) void ThrowFresh(const char* text)
{
    CollectOnUnwind guard;
    Ref<System::InvalidOperationException> e = Make<System::InvalidOperationException>(System::String::FromUTF8(text));
    Throw(e);
}

// Every path ends in a throw, which the compiler reads as endless recursion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) void ThrowThroughFrames(int depth, const char* text)
{
    if (depth == 0)
        ThrowFresh(text);
    ScrubStack();
    ThrowThroughFrames(depth - 1, text);
}
#pragma GCC diagnostic pop

} // namespace

TEST(Exception, SurvivesCollectionDuringUnwinding)
{
    std::string text(300, 'x');
    text += "-end";
    try
    {
        ThrowThroughFrames(4, text.c_str());
        FAIL() << "nothing thrown";
    }
    catch (Catch<System::InvalidOperationException> e)
    {
        ScrubStack();
        GCCollect();
        for (int j = 0; j < 2000; ++j)
            scriptrt::New<Unit>()->hitPoints = -1;
        EXPECT_EQ(e->GetClassInfo(), System::InvalidOperationException::Class());
        EXPECT_EQ(e->get_Message()->ToUTF8(), text);
    }
}

TEST(Exception, CatchOfABaseCatchesSubclassesAndCopiesShareTheRoot)
{
    auto caught = [](auto&& raise) -> std::string {
        try
        {
            raise();
        }
        catch (Catch<System::ArgumentException> e)
        {
            return "argument:" + std::string(ClassGetFullName(e->GetClassInfo()));
        }
        catch (Catch<System::SystemException> e)
        {
            return "system:" + std::string(ClassGetFullName(e->GetClassInfo()));
        }
        return "none";
    };
    EXPECT_EQ(caught([] { RaiseArgumentNull("target"); }), "argument:System.ArgumentNullException");
    EXPECT_EQ(caught([] { RaiseArgumentOutOfRange("index"); }), "argument:System.ArgumentOutOfRangeException");
    EXPECT_EQ(caught([] { RaiseOverflow("too big"); }), "system:System.OverflowException");
    EXPECT_EQ(caught([] { Ref<Unit>()->Fire(); }), "system:System.NullReferenceException");

    std::exception_ptr saved;
    try
    {
        ThrowFresh("kept");
    }
    catch (...)
    {
        saved = std::current_exception();
    }
    ScrubStack();
    GCCollect();
    try
    {
        std::rethrow_exception(saved);
    }
    catch (Catch<System::Exception> e)
    {
        EXPECT_EQ(e->get_Message()->ToUTF8(), "kept");
    }
}

TEST(Exception, MessagesFollowTheClassLibrary)
{
    struct Case
    {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {ThrownText([] { RaiseArgumentNull("target"); }),
         "System.ArgumentNullException: Value cannot be null.\nParameter name: target"},
        {ThrownText([] { RaiseArgument("Bad size", "size"); }),
         "System.ArgumentException: Bad size\nParameter name: size"},
        {ThrownText([] { RaiseInvalidOperation("Busy"); }), "System.InvalidOperationException: Busy"},
        {ThrownText([] { Throw(nullptr); }),
         "System.NullReferenceException: Object reference not set to an instance of an object"},
        {ThrownText([] { Throw(Make<System::Exception>()); }),
         "System.Exception: Exception of type 'System.Exception' was thrown."},
        {ThrownText([] { RaiseException("System", "FormatException", "digit %d at %s", 7, "x"); }),
         "System.FormatException: digit 7 at x"},
        {ThrownText([] { RaiseException("Nowhere", "Nothing", "lost"); }), "System.Exception: lost"},
        {ThrownText([] { RaiseMissingMethod("A.B::M(System.Int32)"); }),
         "System.MissingMethodException: A.B::M(System.Int32)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(Exception, NativeMessageIsCutAt5120BytesOnACharacterBoundary)
{
    std::string long_(5119, 'a');
    long_ += "\xC3\xA9\xC3\xA9"; // the first é straddles byte 5,120
    try
    {
        RaiseException("System", "FormatException", "%s", long_.c_str());
    }
    catch (Catch<System::FormatException> e)
    {
        std::string m = e->get_Message()->ToUTF8();
        EXPECT_EQ(m, std::string(5119, 'a'));
    }
}

namespace
{
// Enters `levels` frames, each naming its level through the target, and throws from the
// innermost when `throwAtBottom`; the frame at `catchLevel` catches (and every level returns -1).
// Otherwise the depth seen at the innermost level comes back. After every frame's exit the
// depth is what it was at its entry, and the recorded frames below it are untouched, also past
// the stack's capacity (where frames are counted but not recorded).
int EnterFrames(const MethodInfo* method, int level, int levels, bool throwAtBottom, int catchLevel)
{
    const int depthBefore = ShadowStackDepth();
    int deepest = 0;
    try
    {
        ShadowFrame frame(method, reinterpret_cast<System::Object*>(uintptr_t(level + 1) * 16));
        deepest = ShadowStackDepth();
        if (level + 1 < levels)
            deepest = EnterFrames(method, level + 1, levels, throwAtBottom, catchLevel);
        else if (throwAtBottom)
            RaiseInvalidOperation("bottom");
    }
    catch (Catch<System::InvalidOperationException>)
    {
        if (level != catchLevel)
            throw;
        deepest = -1;
    }
    EXPECT_EQ(ShadowStackDepth(), depthBefore) << "level " << level;
    const ScriptFrame* frames = ShadowStackFrames();
    for (int i = 0; i < depthBefore; ++i)
        if (frames[i].target != reinterpret_cast<System::Object*>(uintptr_t(i + 1) * 16))
        {
            ADD_FAILURE() << "frame " << i << " overwritten, seen at level " << level;
            break;
        }
    return deepest;
}
} // namespace

TEST(Exception, ShadowFramesRestoreTheDepthOnEveryExit)
{
    const MethodInfo* fire = FindMethodWithFlags(Unit::Class(), "Fire", -1, 0);
    ASSERT_NE(fire, nullptr);
    const int capacity = detail::ShadowStack::kCapacity;
    struct Case
    {
        int levels;
        bool throwAtBottom;
        int catchLevel;
    };
    const Case cases[] = {
        {1, false, 0},
        {3, true, 0},
        {3, true, 2},
        {capacity - 1, false, 0},
        {capacity, true, 10},
        {capacity + 1, false, 0},
        {capacity + 40, true, 0},
        {capacity + 40, true, capacity + 20},
        {capacity + 40, true, capacity - 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.levels << " levels, throw " << c.throwAtBottom << ", caught at "
                                        << c.catchLevel);
        ASSERT_EQ(ShadowStackDepth(), 0);
        const int deepest = EnterFrames(fire, 0, c.levels, c.throwAtBottom, c.catchLevel);
        EXPECT_EQ(deepest, c.throwAtBottom ? -1 : std::min(c.levels, capacity));
        EXPECT_EQ(ShadowStackDepth(), 0);
        EXPECT_EQ(detail::t_shadowStack.depth, 0);
    }
}

TEST(Exception, StackTraceHasTheThrowSiteAndScriptFrames)
{
    const ClassInfo* k = Unit::Class();
    const MethodInfo* fire = FindMethodWithFlags(k, "Fire", -1, 0);
    ASSERT_NE(fire, nullptr);
    Ref<Unit> u = scriptrt::New<Unit>();
    try
    {
        ShadowFrame frame(fire, u.object());
        EXPECT_EQ(ShadowStackDepth(), 1);
        RaiseInvalidOperation("traced");
    }
    catch (Catch<System::Exception> e)
    {
        EXPECT_EQ(ShadowStackDepth(), 0);
        std::string trace = e->get_StackTrace()->ToUTF8();
        EXPECT_THAT(trace, testing::HasSubstr("Failures.cpp:"));
        EXPECT_THAT(trace, testing::HasSubstr("RtTest.Unit:Fire("));
    }
}
