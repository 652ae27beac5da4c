#include "Runtime/BaseClasses/GameManager.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/TagManager.h"

namespace
{
TEST(GameManager, BaseClassesAreAbstractWithTheirIdsAndBases)
{
    const struct
    {
        const RTTI* type;
        int32_t classID;
        const RTTI* base;
    } kCases[] = {
        {TypeOf<GameManager>(), 9, TypeOf<Object>()},
        {TypeOf<GlobalGameManager>(), 6, TypeOf<GameManager>()},
        {TypeOf<LevelGameManager>(), 3, TypeOf<GameManager>()},
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(TypeManager::Get().ClassIDToRTTI(c.classID), c.type);
        EXPECT_EQ(c.type->base, c.base);
        EXPECT_TRUE(c.type->isAbstract);
        EXPECT_EQ(Object::Produce(c.type, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    }
}

TEST(GameManager, GlobalManagerIsNamedAfterItsConcreteClass)
{
    Object* tags = Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(tags, nullptr);
    EXPECT_STREQ(tags->GetName(), "TagManager");
    EXPECT_TRUE(static_cast<GameManager*>(tags)->IsGameManager());
    EXPECT_TRUE(tags->IsDerivedFrom<GlobalGameManager>());
    EXPECT_FALSE(tags->IsDerivedFrom<LevelGameManager>());
    Object::Destroy(tags);
}
}
