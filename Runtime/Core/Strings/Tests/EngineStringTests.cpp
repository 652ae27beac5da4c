#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Diagnostics/Tests/AssertCapture.h"
#include "Runtime/Core/Strings/TempString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace
{
unsigned char LastByte(const void* object)
{
    return static_cast<const unsigned char*>(object)[23];
}

bool StoredInside(const EngineString& s)
{
    const char* begin = reinterpret_cast<const char*>(&s);
    return s.data() >= begin && s.data() < begin + sizeof(s);
}

uint64_t CapacityWord(const EngineString& s)
{
    uint64_t word;
    std::memcpy(&word, reinterpret_cast<const char*>(&s) + 16, 8);
    return word;
}
}

TEST(EngineString, ShortAndLongFormsFollowTheLayout)
{
    static_assert(sizeof(EngineString) == 24 && sizeof(TempString) == 24);
    EXPECT_EQ(EngineString().get_memory_label(), 66);
    EXPECT_EQ(TempString().get_memory_label(), 1);

    EngineString empty;
    EXPECT_TRUE(StoredInside(empty));
    EXPECT_EQ(LastByte(&empty), 0);
    EXPECT_STREQ(empty.c_str(), "");

    std::string text22(22, 'x');
    EngineString inlineText(text22.c_str());
    EXPECT_TRUE(StoredInside(inlineText));
    EXPECT_EQ(LastByte(&inlineText), 22) << "the last byte holds the short length";
    EXPECT_EQ(inlineText.capacity(), 22u);
    EXPECT_EQ(inlineText.c_str()[22], '\0');

    std::string text23(23, 'y');
    EngineString longText(text23.c_str());
    EXPECT_FALSE(StoredInside(longText));
    EXPECT_NE(LastByte(&longText) & 0x80, 0) << "top bit of the last byte marks the long form";
    EXPECT_EQ(CapacityWord(longText), (uint64_t(1) << 63) | 32) << "23 characters take a 32-byte block";
    EXPECT_EQ(longText.capacity(), 31u);
    EXPECT_EQ(std::string_view(longText), text23);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(longText.data()) % 16, 0u);
}

TEST(EngineString, CapacityGrowsByTheBlockRules)
{
    struct Case
    {
        size_t initLength; // built with Init
        size_t appendTo;   // then grown one character at a time to this length
        size_t capacity;
    };
    const Case cases[] = {
        {0, 22, 22},                                 // inline
        {0, 23, 47},                                 // first growth: twice 22 = 44, block 48
        {0, 48, 95},                                 // twice 47 = 94, block 96
        {0, 96, 191}, {23, 23, 31},                  // Init: length + terminator rounded up to 16
        {32, 32, 47}, {100, 100, 111}, {31, 32, 63}, // growth from a 32-byte block: twice 31 = 62, block 64
    };
    for (const Case& c : cases)
    {
        std::string model(c.initLength, 'a');
        EngineString s(model.data(), model.size());
        while (s.size() < c.appendTo)
        {
            s.push_back('b');
            model.push_back('b');
        }
        EXPECT_EQ(s.capacity(), c.capacity) << "init " << c.initLength << ", grown to " << c.appendTo;
        EXPECT_EQ(std::string_view(s), model);
    }
}

TEST(EngineString, LengthBeyondTheMaximumThrows)
{
    const char* text = "unused: the length is refused before any character is read";
    EXPECT_THROW(EngineString(text, 0x7FFFFFF0), std::length_error);
    EngineString s("abc");
    EXPECT_THROW(s.reserve(0x7FFFFFF0), std::length_error);
    EXPECT_THROW(s.append(size_t(0x7FFFFFF0), 'x'), std::length_error);
    EXPECT_EQ(s, "abc") << "a refused operation leaves the string unchanged";
    EXPECT_THROW(s.insert(4, "x"), std::out_of_range);
    EXPECT_THROW(s.at(3), std::out_of_range);
}

// Random edits applied to an engine string and a standard string must agree, including
// edits whose source is the string's own text and edits that cross the inline limit.
TEST(EngineString, RandomEditsMatchTheStandardString)
{
    std::mt19937 rng(1234);
    EngineString s;
    std::string model;
    auto pick = [&](size_t n) { return n ? size_t(rng() % n) : size_t(0); };
    for (int step = 0; step < 4000; ++step)
    {
        if (model.size() > 300)
        {
            s.erase(0, 250);
            model.erase(0, 250);
        }
        std::string fresh(pick(40), char('a' + pick(26)));
        size_t pos = pick(model.size() + 1);
        size_t count = pick(model.size() - pos + 3);
        size_t from = pick(model.size() + 1);
        size_t len = pick(model.size() - from + 1);
        switch (rng() % 10)
        {
            case 0:
                s.append(fresh.data(), fresh.size());
                model.append(fresh);
                break;
            case 1:
                s.append(s.data() + from, len);
                model.append(model.substr(from, len));
                break;
            case 2:
                s.insert(pos, fresh);
                model.insert(pos, fresh);
                break;
            case 3:
                s.insert(pos, s.data() + from, len);
                model.insert(pos, model.substr(from, len));
                break;
            case 4:
                s.replace(pos, count, fresh);
                model.replace(pos, count, fresh);
                break;
            case 5:
                s.replace(pos, count, s.data() + from, len);
                model.replace(pos, count, model.substr(from, len));
                break;
            case 6:
                s.assign(s.data() + from, len);
                model.assign(model.substr(from, len));
                break;
            case 7:
                s.erase(pos, count);
                model.erase(pos, count);
                break;
            case 8:
                s.resize(pick(60), 'z');
                model.resize(s.size(), 'z');
                break;
            case 9: s.shrink_to_fit(); break;
        }
        ASSERT_EQ(std::string_view(s), model) << "step " << step;
        ASSERT_EQ(s.c_str()[s.size()], '\0') << "step " << step;
        ASSERT_GE(s.capacity(), s.size());
        ASSERT_EQ(s.is_long(), s.capacity() > 22);
    }
}

TEST(EngineString, CopyMoveAndSwapKeepTheirOwnStorage)
{
    EngineString longText("a text that is too long to live inline");
    EngineString copy(longText);
    EXPECT_NE(copy.data(), longText.data());
    EXPECT_EQ(copy, longText);

    const char* block = longText.data();
    EngineString moved(std::move(longText));
    EXPECT_EQ(moved.data(), block) << "a move hands the block over";
    EXPECT_TRUE(longText.empty());
    EXPECT_FALSE(longText.is_long());

    EngineString shortText("short");
    shortText.swap(moved);
    EXPECT_EQ(shortText.data(), block);
    EXPECT_EQ(moved, "short");

    moved = shortText; // long into short
    EXPECT_EQ(moved, "a text that is too long to live inline");
    shortText = "tiny"; // short into long: keeps the block
    EXPECT_EQ(shortText.data(), block);
    shortText.shrink_to_fit();
    EXPECT_FALSE(shortText.is_long());
    EXPECT_EQ(shortText, "tiny");
}

TEST(EngineString, ComparesConcatenatesAndConverts)
{
    EXPECT_LT(EngineString("abc"), EngineString("abd"));
    EXPECT_LT(EngineString("ab"), "abc");
    EXPECT_TRUE("abc" == EngineString("abc"));
    EXPECT_TRUE(EngineString("abc") != std::string("abd"));
    EXPECT_EQ(EngineString("\x80").compare("a") > 0, true) << "bytes compare unsigned";

    auto joined = "left " + EngineString("middle") + " right" + '!';
    static_assert(std::is_same_v<decltype(joined), EngineString>);
    EXPECT_EQ(joined, "left middle right!");
    auto temp = TempString("a") + "b";
    static_assert(std::is_same_v<decltype(temp), TempString>);

    EngineString fromStd = std::string("from a standard string, long enough for a block");
    TempString fromEngine = fromStd;
    EXPECT_EQ(fromEngine, fromStd);

    std::unordered_map<EngineString, int> byName;
    byName[EngineString("one")] = 1;
    byName[EngineString("a name long enough for the heap")] = 2;
    EXPECT_EQ(byName.at(EngineString("a name long enough for the heap")), 2);

    EngineString text("path/to/file.txt");
    EXPECT_EQ(text.find('/'), 4u);
    EXPECT_EQ(text.rfind('/'), 7u);
    EXPECT_EQ(text.substr(8), "file.txt");
    EXPECT_TRUE(text.ends_with(".txt"));
}

TEST(TempString, Join3PutsTheSeparatorOnlyBetweenTwoParts)
{
    struct Case
    {
        const char* first;
        const char* last;
        const char* expected;
    };
    const Case cases[] = {
        {"folder", "file", "folder/file"},
        {"", "file", "file"},
        {"folder", "", "folder"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        TempString joined = EngineString::Join3(c.first, "/", c.last);
        EXPECT_EQ(joined, c.expected) << c.first << " + " << c.last;
        EXPECT_EQ(joined.get_memory_label(), kMemTempAlloc);
    }
}

TEST(EngineString, IndexPastTheEndAndEmptyEndsFailAnAssert)
{
    // Both forms: the inline one and the one with a block.
    for (const char* text : {"short", "a text too long for the inline characters"})
    {
        SCOPED_TRACE(text);
        EngineString s(text);
        const size_t size = s.size();
        EngineString empty;
        EXPECT_EQ(FailedAssertMessage([&] { EXPECT_EQ(s[size], '\0'); }), "");
        EXPECT_EQ(FailedAssertMessage([&] { (void)s[size + 1]; }), "EngineString: index past the terminating zero");
        EXPECT_EQ(FailedAssertMessage([&] { (void)empty.front(); }), "EngineString: front of an empty string");
        EXPECT_EQ(FailedAssertMessage([&] { (void)empty.back(); }), "EngineString: back of an empty string");
        EXPECT_EQ(FailedAssertMessage([&] { empty.pop_back(); }), "EngineString: pop_back on an empty string");
        EXPECT_EQ(s, text);
        EXPECT_TRUE(empty.empty());
    }
}
