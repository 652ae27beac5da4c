#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Core/Strings/CommonString.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"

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

// Reads a stored name (its count, characters and padding to 4 bytes) into the object, in the
// running byte order or the other one.
void ReadStoredName(NamedObject& object, const std::string& text, bool swapped)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    const uint32_t count = static_cast<uint32_t>(text.size());
    bytes.resize_initialized(4 + ((text.size() + 3) & ~size_t(3)), 0);
    const uint32_t stored = swapped ? __builtin_bswap32(count) : count;
    std::memcpy(bytes.data(), &stored, 4);
    std::memcpy(bytes.data() + 4, text.data(), text.size());
    MemoryCacheReader source(bytes);
    size_t end;
    if (swapped)
    {
        BinaryReadTransfer<true> transfer;
        transfer.SetupRead(source, 0, bytes.size(), 0, object.GetMemoryLabel());
        object.VirtualRedirectTransfer(transfer);
        end = transfer.End();
    }
    else
    {
        BinaryReadTransfer<false> transfer;
        transfer.SetupRead(source, 0, bytes.size(), 0, object.GetMemoryLabel());
        object.VirtualRedirectTransfer(transfer);
        end = transfer.End();
    }
    EXPECT_EQ(end, bytes.size());
}

TEST(NamedObject, ReadNameReusesTheStorageOnlyWhenTheObjectAloneHoldsARecordOfTheLength)
{
    const std::string first(30, 'a');
    const std::string second(30, 'b');
    struct Case
    {
        const char* what;
        bool setByName;    // the first name was given by SetName (the object's label), not read
        bool shared;       // a copy of the first name is held elsewhere
        std::string read;  // the stored name read over it
        const char* name;  // the name afterwards
        bool keepsStorage; // the name's characters stay where they were
    };
    const std::string withZero = std::string(10, 'c') + '\0' + std::string(19, 'c');
    const std::string withLateZero = std::string(27, 'd') + '\0' + "dd";
    const std::string lateZeroName(27, 'd');
    const Case cases[] = {
        {"same length", false, false, second, second.c_str(), true},
        {"shared", false, true, second, second.c_str(), false},
        {"set with the object's label", true, false, second, second.c_str(), false},
        {"longer", false, false, second + "b", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", false},
        {"shorter", false, false, "bbb", "bbb", false},
        {"a zero inside", false, false, withZero, "cccccccccc", false},
        {"a zero near the end", false, false, withLateZero, lateZeroName.c_str(), false},
        {"a common name", false, false, "GameObject", "GameObject", false},
        {"empty", false, false, "", "", false},
    };
    for (bool swapped : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (swapped ? ", swapped" : ""));
            TestNamedObject* object = MakeNamed(kMemTexture);
            if (c.setByName)
                object->SetName(first.c_str());
            else
                ReadStoredName(*object, first, swapped);
            SharedConstString copy;
            if (c.shared)
                copy = object->GetNameString();
            const char* before = object->GetName();
            ReadStoredName(*object, c.read, swapped);
            EXPECT_STREQ(object->GetName(), c.name);
            EXPECT_EQ(object->GetName() == before, c.keepsStorage);
            const bool common = CommonString::Find(c.name) != nullptr;
            EXPECT_EQ(object->GetNameString().IsCommonString(), common);
            if (!common)
            {
                // Read names carry the string label and the length they hold, however they were stored.
                EXPECT_EQ(object->GetNameString().GetMemoryLabel(), kMemString);
                EXPECT_EQ(object->GetNameString().GetReferenceCount(), 1);
            }
            if (c.shared)
            {
                EXPECT_EQ(copy.c_str(), first);
            }
            Object::Destroy(object);
        }
    }
}
// A name read over one of its length is copied in steps of 16, 32 or 64 characters with the last
// step overlapping: a zero is found wherever it lies, and ends the name there.
TEST(NamedObject, ReadNameOfTheSameLengthFindsAZeroAnywhere)
{
    for (size_t length : {31, 32, 33, 63, 64, 65, 70, 127, 128, 129, 191, 240})
    {
        for (size_t zeroAt : {length, size_t(0), size_t(1), length / 2, length - 17, length - 1})
        {
            SCOPED_TRACE("length " + std::to_string(length) + ", zero at " + std::to_string(zeroAt));
            TestNamedObject* object = MakeNamed(kMemTexture);
            ReadStoredName(*object, std::string(length, 'a'), false);
            const char* before = object->GetName();
            std::string read(length, 'b');
            if (zeroAt < length)
                read[zeroAt] = '\0';
            ReadStoredName(*object, read, false);
            EXPECT_EQ(std::string(object->GetName()), read.substr(0, zeroAt));
            EXPECT_EQ(object->GetName() == before, zeroAt == length) << "kept in place only without a zero";
            if (zeroAt > 0)
            {
                EXPECT_EQ(object->GetNameString().GetMemoryLabel(), kMemString);
            }
            Object::Destroy(object);
        }
    }
}
}
