// Rectangle offsets: growing and shrinking rectangles, and the stored form.
#include <gtest/gtest.h>

#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeIterator.h"

TEST(RectOffset, AddGrowsRemoveShrinksAndTheyUndoEachOther)
{
    struct Case
    {
        RectOffset offset;
        Rectf rect;
        Rectf added;
    } cases[] = {
        {RectOffset(1, 2, 3, 4), Rectf(10, 20, 30, 40), Rectf(9, 17, 33, 47)},
        {RectOffset(-5, 0, 0, 0), Rectf(10, 20, 30, 40), Rectf(15, 20, 25, 40)}, // negative: moves x right, narrows
        {RectOffset(0, 0, -2, 6), Rectf(0, 0, 0, 0), Rectf(0, 2, 0, 4)},
    };
    for (const Case& c : cases)
    {
        const Rectf added = c.offset.Add(c.rect);
        EXPECT_EQ(added.x, c.added.x);
        EXPECT_EQ(added.y, c.added.y);
        EXPECT_EQ(added.width, c.added.width);
        EXPECT_EQ(added.height, c.added.height);
        const Rectf back = c.offset.Remove(added);
        EXPECT_EQ(back.x, c.rect.x);
        EXPECT_EQ(back.y, c.rect.y);
        EXPECT_EQ(back.width, c.rect.width);
        EXPECT_EQ(back.height, c.rect.height);
    }
    EXPECT_EQ(RectOffset(1, 2, 3, 4).GetHorizontal(), 3);
    EXPECT_EQ(RectOffset(1, 2, -3, 4).GetVertical(), 1);
}

TEST(RectOffset, StoredAsFourNamedInts)
{
    RectOffset offset;
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.Transfer(offset, "Base");
    EXPECT_STREQ(tree.Root().TypeName(), "RectOffset");
    EXPECT_EQ(tree.Root().GetNode().m_ByteSize, 16);
    const char* const names[] = {"m_Left", "m_Right", "m_Top", "m_Bottom"};
    size_t i = 0;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next(), ++i)
    {
        ASSERT_LT(i, std::size(names));
        EXPECT_STREQ(child.Name(), names[i]);
        EXPECT_STREQ(child.TypeName(), "int");
        EXPECT_EQ(child.GetNode().m_MetaFlag, 0u);
    }
    EXPECT_EQ(i, std::size(names));
}
