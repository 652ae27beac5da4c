#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// The bytes of SerializeTestObject as Fill() sets it, little-endian, laid out by hand.
const uint8_t kFilledObjectLE[] = {
    0x01, 0,    0,    0,                                         // m_Flag, 3 bytes alignment
    0xFE, 0xFF, 0,    0,                                         // m_Short -2, 2 bytes alignment
    0x78, 0x56, 0x34, 0x12,                                      // m_Int 0x12345678
    1,    0,    0,    0,    'a', 0,   0,    0,                   // m_Text "a": count, 'a', 3 bytes alignment
    2,    0,    0,    0,    0,   0,   0xC0, 0x3F, 0, 0, 0, 0xC0, // m_Floats {1.5, -2}
    2,    0,    0,    0,                                         // m_Table: 2 pairs, in key order
    2,    0,    0,    0,    'a', 'b', 0,    0,    1, 0, 0, 0,    //   "ab" -> 1
    1,    0,    0,    0,    'c', 0,   0,    0,    2, 0, 0, 0,    //   "c" -> 2
    5,    0,    0,    0,    9,   8,   7,    6,    5, 0, 0, 0,    // m_Blob: 5 bytes, 3 bytes alignment
    16,   0,    0,    0,    32,  0,   0,    0,                   // m_Stream offset 16, size 32
    3,    0,    0,    0,    'r', 'e', 's',  0,                   //   path "res", 1 byte alignment
    0xF4, 0xFF, 0xFF, 0xFF,                                      // m_Target: file id = instance id -12
    0,    0,    0,    0,    0,   0,   0,    0,                   //   path id 0
};

// The same object from a big-endian machine: every scalar reversed, bytes and characters not.
const uint8_t kFilledObjectBE[] = {
    0x01, 0, 0,   0,    0xFF, 0xFE, 0, 0, 0x12, 0x34, 0x56, 0x78, 0, 0,    0,    1,    'a',  0, 0, 0, 0, 0, 0, 2, 0x3F,
    0xC0, 0, 0,   0xC0, 0,    0,    0, 0, 0,    0,    2,    0,    0, 0,    2,    'a',  'b',  0, 0, 0, 0, 0, 1, 0, 0,
    0,    1, 'c', 0,    0,    0,    0, 0, 0,    2,    0,    0,    0, 5,    9,    8,    7,    6, 5, 0, 0, 0, 0, 0, 0,
    16,   0, 0,   0,    32,   0,    0, 0, 3,    'r',  'e',  's',  0, 0xFF, 0xFF, 0xFF, 0xF4, 0, 0, 0, 0, 0, 0, 0, 0,
};

void Fill(SerializeTestObject& object)
{
    object.m_Flag = true;
    object.m_Short = -2;
    object.m_Int = 0x12345678;
    object.m_Text = "a";
    object.m_Floats = {1.5f, -2.0f};
    object.m_Table = {{"c", 2}, {"ab", 1}};
    object.m_Blob = {9, 8, 7, 6, 5};
    object.m_Stream.offset = 16;
    object.m_Stream.size = 32;
    object.m_Stream.path = "res";
    object.m_Target.SetInstanceID(-12);
}

void ExpectFilled(const SerializeTestObject& object)
{
    EXPECT_TRUE(object.m_Flag);
    EXPECT_EQ(object.m_Short, -2);
    EXPECT_EQ(object.m_Int, 0x12345678);
    EXPECT_EQ(object.m_Text, "a");
    EXPECT_EQ(object.m_Floats, (std::vector<float>{1.5f, -2.0f}));
    EXPECT_EQ(object.m_Table, (std::map<std::string, int>{{"ab", 1}, {"c", 2}}));
    EXPECT_EQ(std::vector<uint8_t>(object.m_Blob.begin(), object.m_Blob.end()), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
    EXPECT_EQ(object.m_Stream.offset, 16u);
    EXPECT_EQ(object.m_Stream.size, 32u);
    EXPECT_EQ(object.m_Stream.path, "res");
    EXPECT_EQ(object.m_Target.GetInstanceID(), -12);
}

struct ObjectPair
{
    ObjectPair() : source(MakeTestObject<SerializeTestObject>()), copy(MakeTestObject<SerializeTestObject>()) {}
    ~ObjectPair()
    {
        Object::Destroy(source);
        Object::Destroy(copy);
    }
    SerializeTestObject* source;
    SerializeTestObject* copy;
};

TEST(BinaryWriteTransfer, WritesEveryFieldFormWithItsExactSizeAndAlignment)
{
    ObjectPair objects;
    Fill(*objects.source);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*objects.source, bytes, 0));
    ASSERT_EQ(bytes.size(), sizeof(kFilledObjectLE));
    EXPECT_EQ(ToVector(bytes), std::vector<uint8_t>(std::begin(kFilledObjectLE), std::end(kFilledObjectLE)));
}

TEST(BinaryReadTransfer, RoundTripThroughMemoryReproducesTheObjectAndConsumesTheBuffer)
{
    ObjectPair objects;
    Fill(*objects.source);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*objects.source, bytes, 0));
    LogRecorder log;
    ASSERT_TRUE(ReadObjectFromMemory(*objects.copy, bytes, 0));
    ExpectFilled(*objects.copy);
    EXPECT_TRUE(log.Messages().empty());
    // End equals the buffer size.
    MemoryCacheReader source(bytes);
    BinaryReadTransfer<false> transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0, kMemTempAlloc);
    objects.copy->VirtualRedirectTransfer(transfer);
    EXPECT_EQ(transfer.End(), bytes.size());
}

TEST(BinaryReadTransfer, SwappedReadOfBigEndianBytesGivesTheSameObject)
{
    ObjectPair objects;
    MemoryCacheReader source(kFilledObjectBE, sizeof(kFilledObjectBE));
    BinaryReadTransfer<true> transfer;
    transfer.SetupRead(source, 0, sizeof(kFilledObjectBE), kSwapEndianess, kMemTempAlloc);
    objects.copy->VirtualRedirectTransfer(transfer);
    EXPECT_EQ(transfer.End(), sizeof(kFilledObjectBE));
    ExpectFilled(*objects.copy);
}

// Golden layouts that a mistake shared by reader and writer could otherwise hide.
struct BoolThenInt
{
    DECLARE_SERIALIZE_NO_PPTR(BoolThenInt)
    bool flag = false;
    int32_t value = 0;
};
template<class TransferFunction>
void BoolThenInt::Transfer(TransferFunction& transfer)
{
    TRANSFER(flag);
    transfer.Align();
    TRANSFER(value);
}

struct ShortThenInt
{
    DECLARE_SERIALIZE_NO_PPTR(ShortThenInt)
    int16_t small = 0;
    int32_t value = 0;
};
template<class TransferFunction>
void ShortThenInt::Transfer(TransferFunction& transfer)
{
    TRANSFER(small);
    TRANSFER(value);
}

TEST(BinaryWriteTransfer, GoldenLayoutsOfSmallValues)
{
    BoolThenInt boolThenInt;
    boolThenInt.flag = true;
    boolThenInt.value = 0x12345678;
    EXPECT_EQ(ToVector(WriteValue(boolThenInt)), (std::vector<uint8_t>{1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}));

    ShortThenInt shortThenInt;
    shortThenInt.small = 0x0102;
    shortThenInt.value = -1;
    EXPECT_EQ(ToVector(WriteValue(shortThenInt)), (std::vector<uint8_t>{2, 1, 0xFF, 0xFF, 0xFF, 0xFF}));

    const uint8_t bigEndianShortThenInt[] = {0x01, 0x02, 0x12, 0x34, 0x56, 0x78};
    ShortThenInt read;
    EXPECT_EQ(ReadValue<true>(read, bigEndianShortThenInt, sizeof(bigEndianShortThenInt)), 6u);
    EXPECT_EQ(read.small, 0x0102);
    EXPECT_EQ(read.value, 0x12345678);
}

// A damaged or foreign file can store any byte where a bool belongs; the bool read must still
// hold 0 or 1, or later tests of it are undefined.
TEST(BinaryReadTransfer, StoredBoolBytesOtherThanZeroReadAsTrue)
{
    const struct
    {
        uint8_t stored;
        bool expected;
    } cases[] = {{0, false}, {1, true}, {2, true}, {0x80, true}, {0xFF, true}};
    for (const auto& c : cases)
    {
        const uint8_t bytes[] = {c.stored, 0, 0, 0, 7, 0, 0, 0};
        const uint8_t swappedBytes[] = {c.stored, 0, 0, 0, 0, 0, 0, 7};
        BoolThenInt read, swapped;
        ReadValue<false>(read, bytes, sizeof(bytes));
        ReadValue<true>(swapped, swappedBytes, sizeof(swappedBytes));
        for (const BoolThenInt* value : {&read, &swapped})
        {
            uint8_t held;
            std::memcpy(&held, &value->flag, 1);
            EXPECT_EQ(held, c.expected ? 1 : 0) << int(c.stored);
            EXPECT_EQ(value->value, 7);
        }
    }
}

TEST(BinaryWriteTransfer, StringSizesIncludeTheirAlignment)
{
    struct Case
    {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"", {0, 0, 0, 0}},
        {"a", {1, 0, 0, 0, 'a', 0, 0, 0}},
        {"abcd", {4, 0, 0, 0, 'a', 'b', 'c', 'd'}},
    };
    for (const Case& c : cases)
    {
        EngineString text(c.text);
        EXPECT_EQ(ToVector(WriteValue(text)), c.bytes) << c.text;
        EngineString read("junk");
        EXPECT_EQ(ReadValue<false>(read, c.bytes.data(), c.bytes.size()), c.bytes.size());
        EXPECT_EQ(read, c.text);
    }
}

// Fields that need padding around a string and an array, to read back from bytes lying anywhere.
struct PaddedRecord
{
    DECLARE_SERIALIZE_NO_PPTR(PaddedRecord)
    bool flag = false;
    int16_t small = 0;
    EngineString name;
    dynamic_array<float> values;
    int32_t last = 0;
};
template<class TransferFunction>
void PaddedRecord::Transfer(TransferFunction& transfer)
{
    TRANSFER(flag);
    transfer.Align();
    TRANSFER(small);
    transfer.Align();
    TRANSFER(name);
    TRANSFER(values);
    TRANSFER(last);
}

// Padding is counted from the start of the data, whatever address the data (or each of its blocks)
// lies at; strings come out right whatever the string held before the read, short or long, and
// whether their characters lie in one block or cross into the next.
TEST(BinaryReadTransfer, PaddingAndStringsReadTheSameAtAnyAddressAndAcrossBlocks)
{
    const char* const names[] = {"",
                                 "a",
                                 "Frigate",
                                 "abcdefghijklmnopqrstuv" /* 22 */,
                                 "abcdefghijklmnopqrstuvw" /* 23 */,
                                 "a name long enough to need its own block"};
    const char* const heldBefore[] = {"", "junk", "a string held before the read, in its own block"};
    for (const char* name : names)
    {
        PaddedRecord record;
        record.flag = true;
        record.small = -3;
        record.name = name;
        record.values = {1.5f, -2.0f, 4.0f};
        record.last = 0x01020304;
        const dynamic_array<uint8_t> bytes = WriteValue(record);
        for (size_t shift = 0; shift < 4; ++shift)
        {
            // One piece, starting `shift` bytes past an aligned address.
            std::vector<uint8_t> onePiece(bytes.size() + 8);
            std::copy(bytes.begin(), bytes.end(), onePiece.begin() + shift);
            // Blocks of 16 bytes, each at an address `shift` bytes past a multiple of 4 plus one.
            const size_t kBlock = 16;
            const size_t blockCount = (bytes.size() + kBlock - 1) / kBlock;
            std::vector<uint8_t> blockStorage(blockCount * (kBlock + 4) + 8);
            std::vector<uint8_t*> blocks;
            for (size_t b = 0; b < blockCount; ++b)
            {
                uint8_t* block = blockStorage.data() + b * (kBlock + 4) + (shift + b) % 4;
                std::memcpy(block, bytes.data() + b * kBlock, std::min(kBlock, bytes.size() - b * kBlock));
                blocks.push_back(block);
            }
            MemoryCacheReader inOnePiece(onePiece.data() + shift, bytes.size());
            MemoryCacherReadBlocks inBlocks(blocks.data(), bytes.size(), kBlock);
            for (CacheReaderBase* source :
                 {static_cast<CacheReaderBase*>(&inOnePiece), static_cast<CacheReaderBase*>(&inBlocks)})
            {
                for (const char* before : heldBefore)
                {
                    SCOPED_TRACE(::testing::Message() << '"' << name << "\" shifted " << shift
                                                      << (source == &inOnePiece ? " in one piece" : " in blocks")
                                                      << " over \"" << before << '"');
                    LogRecorder log;
                    PaddedRecord read;
                    read.name = before;
                    BinaryReadTransfer<false> transfer;
                    transfer.SetupRead(*source, 0, bytes.size(), 0, kMemTempAlloc);
                    transfer.Transfer(read, "Base");
                    EXPECT_EQ(transfer.End(), bytes.size());
                    EXPECT_TRUE(read.flag);
                    EXPECT_EQ(read.small, -3);
                    EXPECT_EQ(read.name, name);
                    EXPECT_EQ(read.name.size(), std::strlen(name));
                    EXPECT_EQ(read.name.c_str()[read.name.size()], '\0');
                    EXPECT_EQ(std::vector<float>(read.values.begin(), read.values.end()),
                              (std::vector<float>{1.5f, -2.0f, 4.0f}));
                    EXPECT_EQ(read.last, 0x01020304);
                    EXPECT_TRUE(log.Messages().empty());
                }
            }
        }
    }
}

TEST(BinaryReadTransfer, CountsLargerThanTheRemainingDataAreRefusedBeforeAllocating)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"vector<float> claiming 3 elements in 8 bytes", {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"vector<float> claiming 2^31-1 elements", {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        std::vector<float> floats{42.0f};
        ReadValue<false>(floats, c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(floats.empty()) << c.what;
        EXPECT_EQ(floats.capacity(), 1u) << c.what << ": nothing allocated";
        ASSERT_FALSE(log.Messages().empty()) << c.what;
        EXPECT_NE(log.Messages()[0].find("is corrupted!"), std::string::npos) << c.what;
    }

    // A string claiming more characters than the data holds, and a typeless block the same.
    LogRecorder log;
    const uint8_t hugeString[] = {0x00, 0x00, 0x00, 0x40, 'a', 'b', 'c', 'd'};
    EngineString text("keep");
    ReadValue<false>(text, hugeString, sizeof(hugeString));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(log.Messages().empty());

    ObjectPair objects;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    Fill(*objects.source);
    ASSERT_TRUE(WriteObjectToMemory(*objects.source, bytes, 0));
    bytes[63] = 0x40; // the blob's byte count (offset 60) becomes 0x40000005
    ReadObjectFromMemory(*objects.copy, bytes, 0);
    EXPECT_TRUE(objects.copy->m_Blob.empty());
}

TEST(BinaryReadTransfer, ObjectReferencesFollowTheSerializedFileFlag)
{
    TablePersistentManager manager;
    manager.table.push_back({40, {1, 0x100000002LL}});
    PPtr<Object> reference(40);

    // With the flag: (file id, path id) of the file; back to the instance id when read.
    dynamic_array<uint8_t> inFile = WriteValue(reference, kReadWriteFromSerializedFile);
    EXPECT_EQ(ToVector(inFile), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}));
    PPtr<Object> read;
    EXPECT_EQ(ReadValue<false>(read, inFile, kReadWriteFromSerializedFile), 12u);
    EXPECT_EQ(read.GetInstanceID(), 40);

    // Without: the instance id itself and path id 0; a path id in the data is dropped.
    EXPECT_EQ(ToVector(WriteValue(reference)), (std::vector<uint8_t>{40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ReadValue<false>(read, inFile);
    EXPECT_EQ(read.GetInstanceID(), 1);

    // The swapped read reverses the 64-bit path id as a whole.
    const uint8_t bigEndian[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2};
    ReadValue<true>(read, bigEndian, sizeof(bigEndian), kReadWriteFromSerializedFile);
    EXPECT_EQ(read.GetInstanceID(), 40);
}

TEST(BinaryReadTransfer, DirectReferenceResolvesTheObjectWhenRead)
{
    SerializeTestObject* target = MakeTestObject<SerializeTestObject>();
    DirectPPtr<Object> reference(target);
    dynamic_array<uint8_t> bytes = WriteValue(reference);
    DirectPPtr<Object> read;
    ReadValue<false>(read, bytes);
    EXPECT_EQ(read.Get(), target);
    Object::Destroy(target);
    ReadValue<false>(read, bytes);
    EXPECT_EQ(read.Get(), nullptr); // a destroyed run-time object cannot be loaded
}

TEST(BinaryReadTransfer, NamedObjectNameRoundTripsAndSharesCommonStrings)
{
    SerializeTestNamedObject* source = MakeTestObject<SerializeTestNamedObject>();
    SerializeTestNamedObject* copy = MakeTestObject<SerializeTestNamedObject>();
    const char* const names[] = {"", "Hull", "m_Name", "A name longer than twenty-two characters"};
    for (const char* name : names)
    {
        source->SetName(name);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
        const size_t length = std::strlen(name);
        EXPECT_EQ(bytes.size(), 4 + ((length + 3) & ~size_t(3))) << name;
        ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
        EXPECT_STREQ(copy->GetName(), name);
    }
    EXPECT_FALSE(copy->GetNameString().IsCommonString());
    copy->SetName("x");
    source->SetName("m_Name");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToMemory(*source, bytes, 0);
    ReadObjectFromMemory(*copy, bytes, 0);
    EXPECT_TRUE(copy->GetNameString().IsCommonString());
    Object::Destroy(source);
    Object::Destroy(copy);
}
}
