#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Callbacks/LogCallbacks.h"
#include "Runtime/Core/Diagnostics/Tests/AssertCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each call appends a token naming the callee and its argument.
std::vector<std::string> g_Calls;

void PlainA(int value)
{
    g_Calls.push_back("A" + std::to_string(value));
}
void PlainB(int value)
{
    g_Calls.push_back("B" + std::to_string(value));
}
void PlainC(int value)
{
    g_Calls.push_back("C" + std::to_string(value));
}
void WithData(void* userData, int value)
{
    g_Calls.push_back(std::string(static_cast<const char*>(userData)) + std::to_string(value));
}

char kData1[] = "u";
char kData2[] = "v";

std::string Calls()
{
    std::string joined;
    for (const std::string& call : g_Calls)
        joined += (joined.empty() ? "" : " ") + call;
    g_Calls.clear();
    return joined;
}

struct CapturedLog
{
    std::vector<std::string> messages;
    std::vector<LogType> types;
};

void CaptureLog(void* userData, const char* message, const char*, LogType type, bool)
{
    CapturedLog* log = static_cast<CapturedLog*>(userData);
    log->messages.push_back(message);
    log->types.push_back(type);
}
}

TEST(CallbackArray, InvokesInRegistrationOrderWithAndWithoutUserData)
{
    g_Calls.clear();
    CallbackArray<int> array;
    EXPECT_TRUE(array.Register(&PlainA));
    EXPECT_TRUE(array.Register(&WithData, kData1));
    EXPECT_TRUE(array.Register(&PlainB, nullptr, nullptr));  // the three-argument form, plain
    EXPECT_TRUE(array.Register(nullptr, &WithData, kData2)); // the three-argument form, with user data
    ASSERT_EQ(array.GetCount(), 4u);
    EXPECT_EQ(array.GetEntry(0).hasUserData, 0);
    EXPECT_EQ(array.GetEntry(1).hasUserData, 1);
    EXPECT_EQ(array.GetEntry(1).userData, kData1);

    array.Invoke(7);
    EXPECT_EQ(Calls(), "A7 u7 B7 v7");

    CallbackArray<> empty;
    empty.Invoke(); // nothing registered: nothing happens
}

TEST(CallbackArray, SixtyFifthRegistrationIsRefusedAndLogged)
{
    g_Calls.clear();
    CallbackArray<int> array;
    CapturedLog log;
    ASSERT_TRUE(LogCallbacks::Register(&CaptureLog, &log));

    for (int i = 0; i < 63; ++i)
        ASSERT_TRUE(array.Register(&PlainA));
    EXPECT_TRUE(array.Register(&PlainB)); // the 64th
    EXPECT_EQ(array.GetCount(), 64u);
    EXPECT_TRUE(log.messages.empty());

    EXPECT_FALSE(array.Register(&PlainC));
    EXPECT_FALSE(array.Register(&WithData, kData1));
    LogCallbacks::Unregister(&CaptureLog, &log);

    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[0], "Callback registration failed. Increase kMaxCallback.");
    EXPECT_EQ(log.types[0], kLogTypeError);

    // The array is as it was: 63 A's, then B, and neither refused entry.
    EXPECT_EQ(array.GetCount(), 64u);
    array.Invoke(1);
    ASSERT_EQ(g_Calls.size(), 64u);
    EXPECT_EQ(g_Calls[62], "A1");
    EXPECT_EQ(g_Calls[63], "B1");
    g_Calls.clear();

    // Room again after one removal.
    array.Unregister(&PlainB);
    EXPECT_TRUE(array.Register(&PlainC));
}

TEST(CallbackArray, NullFunctionIsRefused)
{
    g_Calls.clear();
    CallbackArray<int> array;
    EXPECT_FALSE(array.Register(static_cast<CallbackArray<int>::Function>(nullptr)));
    EXPECT_FALSE(array.Register(nullptr, nullptr, kData1));
    EXPECT_EQ(array.GetCount(), 0u);
}

TEST(CallbackArray, UnregisterRemovesFirstMatchAndKeepsOrder)
{
    g_Calls.clear();
    CallbackArray<int> array;
    array.Register(&PlainA);
    array.Register(&WithData, kData1);
    array.Register(&PlainB);
    array.Register(&PlainA);
    array.Register(&WithData, kData2);
    array.Register(&PlainC);

    array.Unregister(&PlainA); // only the first of the two
    array.Invoke(0);
    EXPECT_EQ(Calls(), "u0 B0 A0 v0 C0");

    array.Unregister(&WithData, kData2); // a user-data entry needs its own user data
    array.Unregister(&WithData, nullptr);
    array.Invoke(1);
    EXPECT_EQ(Calls(), "u1 B1 A1 C1");

    array.Unregister(&PlainB, kData1); // a plain entry goes whatever user data is given
    array.Invoke(2);
    EXPECT_EQ(Calls(), "u2 A2 C2");

    array.Unregister(&PlainB); // no match: nothing happens
    EXPECT_EQ(array.GetCount(), 3u);

    array.Unregister(&WithData, kData1);
    array.Unregister(&PlainC);
    array.Unregister(&PlainA);
    EXPECT_EQ(array.GetCount(), 0u);
    array.Invoke(3);
    EXPECT_EQ(Calls(), "");
}

TEST(CallbackArray, ContainsMatchesUserDataOnlyForUserDataEntries)
{
    g_Calls.clear();
    CallbackArray<int> array;
    array.Register(&PlainA);
    array.Register(&WithData, kData1);
    EXPECT_TRUE(array.Contains(&PlainA));
    EXPECT_TRUE(array.Contains(&PlainA, kData2));
    EXPECT_TRUE(array.Contains(&WithData, kData1));
    EXPECT_FALSE(array.Contains(&WithData, kData2));
    EXPECT_FALSE(array.Contains(&PlainB));
}

namespace
{
CallbackArray<int>* g_Array = nullptr;

void RemovesItself(int value)
{
    g_Calls.push_back("R" + std::to_string(value));
    g_Array->Unregister(&RemovesItself);
}

void AddsC(int value)
{
    g_Calls.push_back("+" + std::to_string(value));
    if (!g_Array->Contains(&PlainC))
        g_Array->Register(&PlainC);
}
}

// An entry that unregisters itself moves the next one into its place, which this pass then skips.
TEST(CallbackArray, UnregisterDuringInvokeSkipsTheEntryThatMovedDown)
{
    g_Calls.clear();
    CallbackArray<int> array;
    g_Array = &array;
    array.Register(&RemovesItself);
    array.Register(&PlainA);
    array.Register(&PlainB);
    array.Invoke(1);
    EXPECT_EQ(Calls(), "R1 B1");
    array.Invoke(2);
    EXPECT_EQ(Calls(), "A2 B2");
}

TEST(CallbackArray, RegisterDuringInvokeExtendsThePass)
{
    g_Calls.clear();
    CallbackArray<int> array;
    g_Array = &array;
    array.Register(&PlainA);
    array.Register(&AddsC);
    array.Invoke(1);
    EXPECT_EQ(Calls(), "A1 +1 C1");
    array.Invoke(2);
    EXPECT_EQ(Calls(), "A2 +2 C2");
}

TEST(CallbackArray, EntryIndexPastTheRegisteredCallbacksFailsAnAssert)
{
    CallbackArray<int> array;
    array.Register(&PlainA);
    EXPECT_EQ(FailedAssertMessage([&] { (void)array.GetEntry(0); }), "");
    EXPECT_EQ(FailedAssertMessage([&] { (void)array.GetEntry(1); }),
              "CallbackArray: entry index past the registered callbacks");
    EXPECT_EQ(FailedAssertMessage([&] { (void)array.GetEntry(CallbackArrayBase::kMaxCallback); }),
              "CallbackArray: entry index past the registered callbacks");
}
