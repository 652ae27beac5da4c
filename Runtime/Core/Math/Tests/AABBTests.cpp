#include "Runtime/Core/Math/AABB.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Math/MinMaxAABB.h"

TEST(AABB, ConversionsAndEncapsulate)
{
    AABB box(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2));
    EXPECT_EQ(Vector3f(0.5f, 1, 1), box.GetMin());
    EXPECT_EQ(Vector3f(1.5f, 3, 5), box.GetMax());
    MinMaxAABB minMax(box);
    EXPECT_EQ(box, AABB(minMax));

    box.Encapsulate(Vector3f(-0.5f, 2, 3));
    EXPECT_EQ(Vector3f(-0.5f, 1, 1), box.GetMin());
    EXPECT_EQ(Vector3f(1.5f, 3, 5), box.GetMax());
}

TEST(MinMaxAABB, StartsEmpty)
{
    MinMaxAABB box;
    EXPECT_FALSE(box.IsValid());
    box.Encapsulate(Vector3f(1, 2, 3));
    EXPECT_TRUE(box.IsValid());
    EXPECT_EQ(Vector3f(1, 2, 3), box.GetMin());
    EXPECT_EQ(Vector3f(1, 2, 3), box.GetMax());
    box.Encapsulate(MinMaxAABB(Vector3f(-1, 0, 5), Vector3f(0, 4, 6)));
    EXPECT_EQ(Vector3f(-1, 0, 3), box.GetMin());
    EXPECT_EQ(Vector3f(1, 4, 6), box.GetMax());
    EXPECT_EQ(Vector3f(1, 2, 1.5f), box.GetExtent());
}
