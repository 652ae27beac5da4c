#include "Runtime/Core/Utilities/UTF16String.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string Units(const UTF16String& s)
{
    return std::u16string(s.GetText(), s.GetText() + s.GetLength());
}
}

TEST(UTF16String, ConvertsUTF8AndOwnsTheUnits)
{
    UTF16String s("Sch\xC3\xB6n \xF0\x9F\x9A\xA2", kMemUtility);
    EXPECT_EQ(Units(s), u"Sch\u00F6n \U0001F6A2");
    EXPECT_EQ(s.GetLength(), 8) << "six BMP units and a surrogate pair";
    EXPECT_TRUE(s.IsOwning());
    EXPECT_EQ(s.GetMemoryLabel(), kMemUtility);
}

TEST(UTF16String, EmptyOrInvalidTextOwnsNothing)
{
    for (const char* text : {static_cast<const char*>(nullptr), "", "bad \xC0\xAF"})
    {
        UTF16String s(text);
        EXPECT_EQ(s.GetLength(), 0);
        EXPECT_EQ(s.GetText(), nullptr);
        EXPECT_FALSE(s.IsOwning());
        EXPECT_EQ(s.GetMemoryLabel(), kMemUTF16String);
    }
}

TEST(UTF16String, CopiesAndAssignsIntoOwnBlocks)
{
    UTF16String source("convoy");
    UTF16String copy(source, kMemUtility);
    EXPECT_EQ(Units(copy), u"convoy");
    EXPECT_TRUE(copy.IsOwning());
    EXPECT_NE(copy.GetText(), source.GetText());
    EXPECT_EQ(copy.GetMemoryLabel(), kMemUtility);

    UTF16String target("harbour", kMemFile);
    target.Assign(source);
    EXPECT_EQ(Units(target), u"convoy");
    EXPECT_NE(target.GetText(), source.GetText());
    EXPECT_EQ(target.GetMemoryLabel(), kMemFile) << "assignment keeps the target's label";

    target = target; // self-assignment keeps the text
    EXPECT_EQ(Units(target), u"convoy");

    UTF16String empty;
    target.Assign(empty);
    EXPECT_EQ(target.GetLength(), 0);
    EXPECT_FALSE(target.IsOwning());
}

TEST(UTF16String, RefersToScriptStringsWithoutOwning)
{
    static const char16_t script[] = u"torpedo";
    UTF16String s("owned");
    s.AssignScriptString(script, 7);
    EXPECT_EQ(s.GetText(), script);
    EXPECT_EQ(s.GetLength(), 7);
    EXPECT_FALSE(s.IsOwning());

    // A copy of a borrowed string owns its own units.
    UTF16String copy(s);
    EXPECT_TRUE(copy.IsOwning());
    EXPECT_NE(copy.GetText(), script);
    EXPECT_EQ(Units(copy), u"torpedo");

    // Assigning a borrowed view of one's own units copies them first.
    UTF16String view;
    view.AssignScriptString(copy.GetText(), copy.GetLength());
    copy.Assign(view);
    EXPECT_EQ(Units(copy), u"torpedo");

    s.AssignScriptString(nullptr, 3);
    EXPECT_EQ(s.GetLength(), 0);
    s.AssignScriptString(script, 0);
    EXPECT_EQ(s.GetText(), nullptr);
}
