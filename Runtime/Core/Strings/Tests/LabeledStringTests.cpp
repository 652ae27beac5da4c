#include "Runtime/Core/Strings/LabeledString.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

TEST(LabeledString, FifteenCharactersStayInlineSixteenAllocate)
{
    LabeledString fifteen("123456789012345", kMemBaseObject);
    EXPECT_TRUE(fifteen.IsInline());
    EXPECT_EQ(fifteen.capacity(), 15u);
    EXPECT_EQ(fifteen.data()[15], '\0');

    LabeledString sixteen("1234567890123456", kMemBaseObject);
    EXPECT_TRUE(sixteen.IsOwned());
    EXPECT_EQ(sixteen.capacity(), 16u) << "a block of length + 1 bytes";
    EXPECT_EQ(std::string_view(sixteen), "1234567890123456");
    EXPECT_EQ(sixteen.get_memory_label(), kMemBaseObject);

    LabeledString fromNull(nullptr, kMemBaseObject);
    EXPECT_TRUE(fromNull.empty());
}

TEST(LabeledString, CopyTakesTheSourceLabelAssignmentKeepsItsOwn)
{
    LabeledString source("a name long enough to own a block", kMemBaseObject);
    LabeledString copy(source);
    EXPECT_EQ(copy.get_memory_label(), kMemBaseObject);
    EXPECT_TRUE(copy.IsOwned());
    EXPECT_NE(copy.data(), source.data());

    LabeledString target("x", kMemManager);
    target = source;
    EXPECT_EQ(target.get_memory_label(), kMemManager);
    EXPECT_EQ(target, source);

    LabeledString movedInto("y", kMemManager);
    movedInto = std::move(copy); // another label: copied, not handed over
    EXPECT_EQ(movedInto.get_memory_label(), kMemManager);
    EXPECT_EQ(movedInto, source);
}

TEST(LabeledString, AssigningPartOfItsOwnTextYieldsThatPart)
{
    const char* texts[] = {"inline text", "an owned text of more than fifteen characters"};
    for (const char* text : texts)
    {
        LabeledString s(text, kMemString);
        std::string whole(text);
        s.assign(s.data() + 3, 6);
        EXPECT_EQ(std::string_view(s), whole.substr(3, 6));
        EXPECT_EQ(s.data()[6], '\0');
        // A length running past the end is cut to the text that is there.
        s.assign(s.data() + 2, 100);
        EXPECT_EQ(std::string_view(s), whole.substr(5, 4));
    }
}

TEST(LabeledString, BorrowedTextIsSharedNeverWrittenOrFreed)
{
    char lender[] = "borrowed text of some length";
    const std::string original(lender);

    LabeledString borrowed(kMemString);
    borrowed.SetBorrowed(lender, 8);
    EXPECT_TRUE(borrowed.IsBorrowed());
    EXPECT_EQ(borrowed.data(), lender);
    EXPECT_EQ(std::string_view(borrowed), "borrowed");

    LabeledString copy(borrowed);
    EXPECT_TRUE(copy.IsBorrowed()) << "a borrowed source makes the copy borrow too";
    EXPECT_EQ(copy.data(), lender);

    // Assigning a piece of the borrowed text copies it instead of writing into the lender.
    copy.assign(copy.data() + 4, 4);
    EXPECT_FALSE(copy.IsBorrowed());
    EXPECT_EQ(std::string_view(copy), "owed");

    LabeledString edited(borrowed);
    edited.replace(0, 3, "BOR", 3);
    EXPECT_EQ(std::string_view(edited), "BORrowed");
    EXPECT_TRUE(edited.IsInline());

    LabeledString grown(kMemString);
    grown.SetBorrowed(lender, original.size());
    grown.reserve(original.size());
    EXPECT_TRUE(grown.IsOwned());
    EXPECT_EQ(std::string_view(grown), original);

    borrowed.clear();
    EXPECT_TRUE(borrowed.IsInline());
    EXPECT_EQ(original, lender) << "the lender's text is untouched";
}

TEST(LabeledString, ReplaceMatchesTheStandardString)
{
    struct Case
    {
        const char* start;
        size_t pos;
        size_t count;
        const char* text; // null: take `count2` characters of the string's own text from `from`
        size_t from;
        size_t count2;
    };
    const Case cases[] = {
        {"hello", 5, 0, " world", 0, 0},                       // append, inline
        {"hello", 5, 0, " world, now long enough", 0, 0},      // inline to owned
        {"abcdefghijklmnopqrstuvwxyz", 3, 20, "-", 0, 0},      // shrink
        {"abcdefghijklmnopqrstuvwxyz", 10, 100, "!", 0, 0},    // count cut to the text
        {"abcdefghijklmnopqrstuvwxyz", 0, 0, nullptr, 5, 10},  // own text, growing
        {"abcdefghijklmnopqrstuvwxyz", 2, 10, nullptr, 0, 20}, // own text, overlapping the gap
        {"abcdef", 1, 1, nullptr, 0, 6},                       // own text, inline
        {"abcdefghijklmnopqrstuvwxyz", 99, 0, "?", 0, 0},      // position past the end appends
    };
    for (const Case& c : cases)
    {
        LabeledString s(c.start, kMemString);
        std::string model(c.start);
        std::string inserted = c.text ? std::string(c.text) : model.substr(c.from, c.count2);
        const char* source = c.text ? c.text : s.data() + c.from;
        size_t pos = std::min(c.pos, model.size());
        s.replace(c.pos, c.count, source, inserted.size());
        model.replace(pos, c.count, inserted);
        EXPECT_EQ(std::string_view(s), model) << c.start << " @" << c.pos;
        EXPECT_EQ(s.data()[s.size()], '\0');
    }

    // A source above the stack copy limit is set aside in temporary memory.
    std::string big(5000, 'q');
    big[0] = 'A';
    LabeledString s(big.c_str(), kMemString);
    s.replace(1, 0, s.data(), s.size());
    EXPECT_EQ(std::string_view(s), big.substr(0, 1) + big + big.substr(1));
}

TEST(LabeledString, ResizeAndReserveGrowAsAsked)
{
    LabeledString doubled("abc", kMemString);
    doubled.resize(20, true);
    EXPECT_EQ(doubled.capacity(), 30u) << "inline capacity 15 doubled";
    EXPECT_EQ(doubled.size(), 20u);
    EXPECT_EQ(doubled.data()[20], '\0');
    EXPECT_EQ(std::string_view(doubled).substr(0, 3), "abc");

    LabeledString exact("abc", kMemString);
    exact.resize(20, false);
    EXPECT_EQ(exact.capacity(), 20u);

    LabeledString reserved("abc", kMemString);
    reserved.reserve(40);
    EXPECT_EQ(reserved.capacity(), 40u);
    reserved.reserve(30); // below the capacity: nothing
    EXPECT_EQ(reserved.capacity(), 40u);
    EXPECT_EQ(std::string_view(reserved), "abc");
    reserved.resize(2);
    EXPECT_EQ(std::string_view(reserved), "ab");
}

TEST(LabeledString, CompareOrdersByUnsignedBytesThenLength)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"abc", "abd", true},  {"abd", "abc", false}, {"ab", "abc", true},  {"abc", "ab", false},
        {"abc", "abc", false}, {"", "a", true},       {"\x80", "a", false}, {"Z", "a", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabeledString::compare(LabeledString(c.a, kMemString), LabeledString(c.b, kMemString)), c.less)
            << c.a << " < " << c.b;

    std::map<LabeledString, int> layers;
    layers.emplace(LabeledString("UI", kMemString), 5);
    layers.emplace(LabeledString("Default", kMemString), 0);
    LabeledString key(kMemString);
    key.SetBorrowed("UI and more", 2);
    EXPECT_EQ(layers.at(key), 5) << "a borrowed key finds the stored name";
    EXPECT_EQ(std::string_view(layers.begin()->first), "Default");
}
