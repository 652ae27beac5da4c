#include "Runtime/BaseClasses/NamedObject.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Strings/CommonString.h"

namespace
{
class TestNamedObject : public NamedObject
{
    QUELLIN_OBJECT_CLASS(TestNamedObject, NamedObject)
public:
    TestNamedObject(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
}

IMPLEMENT_OBJECT_CLASS(TestNamedObject, 354, "")

namespace
{
TestNamedObject* MakeNamed(MemLabelIdentifier label)
{
    return static_cast<TestNamedObject*>(Object::Produce(TypeOf<TestNamedObject>(), 0, label, kCreateObjectDefault));
}

TEST(NamedObject, RegisteredAsAbstractClass130BelowEditorExtension)
{
    Object::Destroy(MakeNamed(kMemTexture));
    const RTTI* type = TypeManager::Get().ClassIDToRTTI(130);
    ASSERT_EQ(type, TypeOf<NamedObject>());
    EXPECT_STREQ(type->className, "NamedObject");
    EXPECT_TRUE(type->isAbstract);
    EXPECT_EQ(type->base, TypeOf<EditorExtension>());
    EXPECT_EQ(Object::Produce(type, 0, kMemTexture, kCreateObjectDefault), nullptr);
}

TEST(NamedObject, NameIsEmptyThenStoredWithTheObjectsLabel)
{
    TestNamedObject* object = MakeNamed(kMemTexture);
    EXPECT_STREQ(object->GetName(), "");
    object->SetName("Hull plating");
    EXPECT_STREQ(object->GetName(), "Hull plating");
    EXPECT_EQ(object->GetNameString().GetMemoryLabel(), kMemTexture);
    EXPECT_TRUE(object->IsDerivedFrom<NamedObject>());
    Object::Destroy(object);
}

TEST(NamedObject, SettingTheSameNameKeepsTheStoredString)
{
    TestNamedObject* object = MakeNamed(kMemTexture);
    object->SetName("Hull plating");
    const char* stored = object->GetName();
    std::string same = "Hull plating"; // equal text at another address
    object->SetName(same.c_str());
    EXPECT_EQ(object->GetName(), stored);
    EXPECT_EQ(object->GetNameString().GetReferenceCount(), 1);
    object->SetName("Deck");
    EXPECT_STREQ(object->GetName(), "Deck");
    object->SetName(nullptr);
    EXPECT_STREQ(object->GetName(), "");
    Object::Destroy(object);
}

TEST(NamedObject, CommonNamesAreSharedFromTheBlock)
{
    TestNamedObject* object = MakeNamed(kMemTexture);
    object->SetName("GameObject");
    EXPECT_TRUE(object->GetNameString().IsCommonString());
    EXPECT_EQ(object->GetName(), CommonString::Find("GameObject"));
    Object::Destroy(object);
}

TEST(NamedObject, DestroyReleasesTheName)
{
    TestNamedObject* object = MakeNamed(kMemTexture);
    object->SetName("Hull plating");
    SharedConstString kept(object->GetNameString());
    EXPECT_EQ(kept.GetReferenceCount(), 2);
    Object::Destroy(object);
    EXPECT_EQ(kept.GetReferenceCount(), 1);
    EXPECT_STREQ(kept.c_str(), "Hull plating");
}
}
