// Raising managed exceptions from native code.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"
#include "scriptrt/String.h"

namespace
{
struct Raised
{
    std::string className; // namespace-qualified
    std::string image;
    std::string message;   // the stored message, "" when none
    std::string paramName; // of argument exceptions
    bool raised = false;
};

Raised Capture(const std::function<void()>& f)
{
    Raised r;
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        r.raised = true;
        r.className = scriptrt::ClassGetFullName(e->GetClassInfo());
        r.image = ScriptingImageGetName(ScriptingClassGetImage(e->GetClassInfo()));
        if (e->_message)
            r.message = e->_message->ToUTF8();
        if (auto argument = scriptrt::As<System::ArgumentException>(scriptrt::Ref<System::Exception>(e.get())))
            if (argument->m_paramName)
                r.paramName = argument->m_paramName->ToUTF8();
    }
    return r;
}

struct Sentinel
{
    bool* destroyed;
    ~Sentinel() { *destroyed = true; }
};
} // namespace

TEST(ScriptingExceptionRaisers, EachRaiserThrowsItsClassWithTheFormattedMessage)
{
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        const char* className;
        const char* image;
        const char* message;
    };
    const Case cases[] = {
        {"null reference", [] { RaiseNullReferenceException("missing %s", "hull"); }, "System.NullReferenceException",
         "mscorlib.dll", "missing hull"},
        {"argument", [] { RaiseArgumentException("bad count %d", -3); }, "System.ArgumentException", "mscorlib.dll",
         "bad count -3"},
        {"invalid operation", [] { RaiseInvalidOperationException("%s", "not now"); },
         "System.InvalidOperationException", "mscorlib.dll", "not now"},
        {"index", [] { RaiseIndexOutOfRangeException("index %d of %d", 7, 4); }, "System.IndexOutOfRangeException",
         "mscorlib.dll", "index 7 of 4"},
        {"cast", [] { RaiseInvalidCastException("%s to %s", "Mesh", "Texture"); }, "System.InvalidCastException",
         "mscorlib.dll", "Mesh to Texture"},
        {"engine", [] { RaiseQuellinException("Transform child out of bounds"); }, "QuellinEngine.QuellinException",
         "QuellinEngine.dll", "Transform child out of bounds"},
        {"no message", [] { RaiseNullReferenceNoMessage(reinterpret_cast<void*>(0x1234)); },
         "System.NullReferenceException", "mscorlib.dll", ""},
        // The default text of the parameterless constructor does not survive an empty message.
        {"empty message", [] { RaiseNullReferenceException("%s", ""); }, "System.NullReferenceException",
         "mscorlib.dll", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Raised r = Capture(c.raise);
        ASSERT_TRUE(r.raised);
        EXPECT_EQ(r.className, c.className);
        EXPECT_EQ(r.image, c.image);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(ScriptingExceptionRaisers, ArgumentNullCarriesTheParameterName)
{
    const Raised r = Capture([] { RaiseArgumentNullException("source"); });
    EXPECT_EQ(r.className, "System.ArgumentNullException");
    EXPECT_EQ(r.paramName, "source");
}

TEST(ScriptingExceptionRaisers, LongMessagesAreCutToTheBuffer)
{
    struct Case
    {
        const char* name;
        std::string text;
        size_t expectedBytes;
    };
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    const Case cases[] = {
        {"fits exactly", std::string(5119, 'a'), 5119},
        {"one byte over", std::string(5120, 'a'), 5119},
        {"far over", std::string(20000, 'a'), 5119},
        // A three-byte character that would end one byte past the buffer is dropped whole.
        {"no split character", std::string(5117, 'a') + euro, 5117},
        {"character that fits", std::string(5116, 'a') + euro + "b", 5119},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Raised r = Capture([&] { RaiseArgumentException("%s", c.text.c_str()); });
        EXPECT_EQ(r.message.size(), c.expectedBytes);
        EXPECT_EQ(r.message, c.text.substr(0, c.expectedBytes));
    }
}

TEST(ScriptingExceptionRaisers, RaisingUnwindsThroughNativeFrames)
{
    // A jump past the frame would skip the destructor; the raisers throw, so it runs.
    bool destroyed = false;
    int stateAfterRaise = 0;
    const Raised r = Capture([&] {
        Sentinel sentinel{&destroyed};
        RaiseInvalidOperationException("stop");
        stateAfterRaise = 1;
    });
    EXPECT_TRUE(r.raised);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(stateAfterRaise, 0);
}

TEST(ScriptingExceptionRaisers, AMissingExceptionClassFallsBackToSystemException)
{
    LogRecorder log;
    ScriptingExceptionPtr made = ScriptingExceptionNew(ScriptingGetCorlibImage(), "System", "NoSuchException", "text");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(made), System::Exception::Class());
    EXPECT_EQ(log.Count("No exception class System.NoSuchException in mscorlib.dll"), 1u);
}
