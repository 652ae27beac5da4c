#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
#define TEST_STRUCT(name)                             \
    static const char* GetTypeString()                \
    {                                                 \
        return name;                                  \
    }                                                 \
    static constexpr bool MightContainPPtr()          \
    {                                                 \
        return false;                                 \
    }                                                 \
    static constexpr bool AllowTransferOptimization() \
    {                                                 \
        return false;                                 \
    }

// The layout an older build stored.
struct CrewV1
{
    TEST_STRUCT("Crew")
    int32_t m_Count = 0;
    int16_t m_Rank = 0;
    EngineString m_Title;
    float m_Morale = 0;
    std::vector<int16_t> m_Marks;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Count);
        TRANSFER(m_Rank);
        transfer.Align();
        TRANSFER(m_Title);
        TRANSFER(m_Morale);
        TRANSFER(m_Marks);
    }
};

// The running layout: "m_Title" renamed "m_Name", "m_Rank" and "m_Marks" widened to int,
// "m_Morale" dropped, "m_Courage" and "m_Extra" added, "m_Count" moved last; version 2.
struct CrewV2
{
    TEST_STRUCT("Crew")
    EngineString m_Name;
    int32_t m_Rank = -1;
    float m_Courage = 7.5f;
    std::vector<int32_t> m_Marks;
    std::vector<int32_t> m_Extra = {1, 2};
    int32_t m_Count = 0;

    bool nameRead = false, courageRead = false;
    bool versionAtMost2 = false, currentVersion = true, oldVersion1 = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        versionAtMost2 = transfer.IsVersionSmallerOrEqual(2);
        currentVersion = transfer.IsCurrentVersion();
        oldVersion1 = transfer.IsOldVersion(1);
        TRANSFER(m_Name);
        nameRead = transfer.DidReadLastProperty();
        TRANSFER(m_Rank);
        TRANSFER(m_Courage);
        courageRead = transfer.DidReadLastProperty();
        TRANSFER(m_Marks);
        TRANSFER(m_Extra);
        TRANSFER(m_Count);
    }
};

// Arrays of every kind the fast paths handle, plus fields after them.
struct Convoy
{
    TEST_STRUCT("Convoy")
    std::vector<int32_t> m_Ids;
    dynamic_array<Vector3f> m_Route;
    EngineString m_Motto;
    std::vector<EngineString> m_Ships;
    int16_t m_Flag = 0;
    double m_Fuel = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Ids);
        TRANSFER(m_Route);
        TRANSFER(m_Motto);
        TRANSFER(m_Ships);
        TRANSFER(m_Flag);
        transfer.Align();
        TRANSFER(m_Fuel);
    }
};

// Entries of two strings, and the same list read by a build that keeps only the names.
struct RosterEntry
{
    TEST_STRUCT("RosterEntry")
    EngineString name;
    EngineString note;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
        TRANSFER(note);
    }
};

struct Roster
{
    TEST_STRUCT("Roster")
    std::vector<RosterEntry> m_Entries;
    int32_t m_After = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Entries);
        TRANSFER(m_After);
    }
};

struct NameEntry
{
    TEST_STRUCT("RosterEntry")
    EngineString name;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
    }
};

struct NameList
{
    TEST_STRUCT("Roster")
    std::vector<NameEntry> m_Entries;
    int32_t m_After = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Entries);
        TRANSFER(m_After);
    }
};

struct Readings
{
    TEST_STRUCT("Readings")
    std::vector<int32_t> m_Values;
    int32_t m_After = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Values);
        TRANSFER(m_After);
    }
};

// Two int fields under names chosen per case, then "m_Count".
struct StoredLog
{
    TEST_STRUCT("Log")
    int32_t first = 0, second = 0, m_Count = 9;
    const char* firstName = "";
    const char* secondName = "";
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, firstName);
        transfer.Transfer(second, secondName);
        TRANSFER(m_Count);
    }
};

struct RunningLog
{
    TEST_STRUCT("Log")
    int32_t m_New = 0, m_Count = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Read after a later field: the search starts again from the first stored field.
        TRANSFER(m_Count);
        TRANSFER(m_New);
    }
};

struct StoredGun
{
    TEST_STRUCT("Behaviour")
    float m_OldRange = 12.5f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_OldRange);
    }
};

// A behaviour that names its script class before its fields are read.
struct RunningGun
{
    TEST_STRUCT("Behaviour")
    float m_Range = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
            transfer.SetCurrentTypeName("ScriptedGun");
        TRANSFER(m_Range);
    }
};

// A structure laid out in memory as stored: the binary read takes at least 64 bytes per element.
struct Plate
{
    static const char* GetTypeString() { return "Plate"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    float v[16] = {};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"a", "b", "c", "d", "e", "f", "g", "h",
                                               "i", "j", "k", "l", "m", "n", "o", "p"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(v[i], kNames[i]);
    }
};

struct Hull
{
    TEST_STRUCT("Hull")
    dynamic_array<Plate> m_Plates;
    std::vector<EngineString> m_Labels;
    int32_t m_After = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Plates);
        TRANSFER(m_Labels);
        TRANSFER(m_After);
    }
};

// Elements whose length depends on where they start: a flag aligned to 4, then a tail of 1, 2 or
// 3 bytes (no count inside, so a whole array of them is stepped over at once); and elements that
// hold a list (stepped over one by one).
template<int kTail>
struct Rib
{
    TEST_STRUCT("Rib")
    bool m_Flag = false;
    uint8_t m_Tail[kTail] = {};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Flag);
        transfer.Align();
        for (int i = 0; i < kTail; ++i)
            transfer.Transfer(m_Tail[i], i == 0 ? "t0" : i == 1 ? "t1" : "t2");
    }
};

struct Frame
{
    TEST_STRUCT("Frame")
    int16_t m_Id = 0;
    std::vector<uint8_t> m_Bolts;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Id);
        TRANSFER(m_Bolts);
        transfer.Align();
    }
};

struct Keel
{
    TEST_STRUCT("Keel")
    uint8_t m_Lead = 0;
    std::vector<Rib<1>> m_Ribs1;
    std::vector<Rib<2>> m_Ribs2;
    std::vector<Rib<3>> m_Ribs3;
    std::vector<Frame> m_Frames;
    int32_t m_After = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Lead);
        TRANSFER(m_Ribs1);
        TRANSFER(m_Ribs2);
        TRANSFER(m_Ribs3);
        TRANSFER(m_Frames);
        TRANSFER(m_After);
    }
};

// A build that no longer has the lists: only the fields around them.
struct BareKeel
{
    TEST_STRUCT("Keel")
    uint8_t m_Lead = 0;
    int32_t m_After = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Lead);
        TRANSFER(m_After);
    }
};

uint32_t SwapFlag(bool bigEndian)
{
    return bigEndian ? static_cast<uint32_t>(kSwapEndianess) : 0u;
}

template<class T>
TypeTree BuildTree(T& value)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.Transfer(value, "Base");
    return tree;
}

// Reverses every scalar of data laid out by `node`, as a machine of the other byte order would
// have written it (counts are read before they are reversed).
size_t SwapByTree(const TypeTreeIterator& node, uint8_t* data, size_t position)
{
    const TypeTreeNode& n = node.GetNode();
    TypeTreeIterator child = node.Children();
    if (n.m_IsArray)
    {
        int32_t count;
        std::memcpy(&count, data + position, 4);
        std::reverse(data + position, data + position + 4);
        position += 4;
        const TypeTreeIterator element = child.Next();
        for (int32_t i = 0; i < count; ++i)
            position = SwapByTree(element, data, position);
    }
    else if (child.IsNull())
    {
        if (n.m_ByteSize > 1)
            std::reverse(data + position, data + position + n.m_ByteSize);
        position += static_cast<size_t>(n.m_ByteSize);
    }
    else
    {
        for (; !child.IsNull(); child = child.Next())
            position = SwapByTree(child, data, position);
    }
    if (n.m_MetaFlag & kAlignBytesFlag)
        position = (position + 3) & ~size_t(3);
    return position;
}

struct ReadResult
{
    size_t end;
    uint64_t skipped;
    bool outOfBounds;
};

// The type-tree read of `value` from `bytes` stored with layout `stored`.
template<class T>
ReadResult ReadWithTree(T& value, const TypeTree& stored, const dynamic_array<uint8_t>& bytes, uint32_t flags = 0,
                        size_t size = SIZE_MAX)
{
    MemoryCacheReader source(bytes);
    TypeTreeReadTransfer transfer;
    transfer.SetupRead(source, stored.Root(), 0, size == SIZE_MAX ? bytes.size() : size, flags, kMemTempAlloc);
    transfer.Transfer(value, "Base");
    ReadResult result;
    result.skipped = transfer.GetSkippedFieldCount();
    result.outOfBounds = transfer.IsOutOfBounds();
    result.end = transfer.End();
    return result;
}

// The same layout with another root version: the running layout no longer matches as a whole, so
// the read finds every field by name instead of reading in sequence.
TypeTree ByName(const TypeTree& tree)
{
    TypeTree copy = tree;
    copy.GetNode(copy.Root()).m_Version = 99;
    return copy;
}

// Bytes of `value` in the running (little) or the other byte order.
template<class T>
dynamic_array<uint8_t> StoredBytes(T& value, const TypeTree& tree, bool bigEndian)
{
    dynamic_array<uint8_t> bytes = WriteValue(value);
    if (bigEndian)
    {
        EXPECT_EQ(SwapByTree(tree.Root(), bytes.data(), 0), bytes.size());
    }
    return bytes;
}

void ConvertSInt16ToInt(void* data, TypeTreeReadTransfer& transfer)
{
    int16_t stored = 0;
    transfer.TransferBasicData(stored);
    *static_cast<int32_t*>(data) = stored;
}

CrewV1 MakeOldCrew()
{
    CrewV1 old;
    old.m_Count = 42;
    old.m_Rank = -3;
    old.m_Title = "Bosun";
    old.m_Morale = 0.5f;
    old.m_Marks = {-1, 300, 7};
    return old;
}
}

TEST(TypeTreeReadTransfer, OlderLayoutIsReadByName)
{
    RegisterAllowNameConversion("Crew", "m_Title", "m_Name");
    CrewV1 old = MakeOldCrew();
    const TypeTree stored = BuildTree(old);
    for (bool bigEndian : {false, true})
    {
        const dynamic_array<uint8_t> bytes = StoredBytes(old, stored, bigEndian);
        for (bool withConverter : {false, true})
        {
            const std::string what = std::string(bigEndian ? "big-endian" : "little-endian") +
                                     (withConverter ? ", converter" : ", no converter");
            if (withConverter)
                RegisterConverter("SInt16", "int", ConvertSInt16ToInt);
            CrewV2 crew;
            LogRecorder log;
            const ReadResult r = ReadWithTree(crew, stored, bytes, SwapFlag(bigEndian));
            UnregisterConverter("SInt16", "int");

            EXPECT_FALSE(r.outOfBounds) << what;
            EXPECT_TRUE(log.Messages().empty()) << what;
            EXPECT_EQ(crew.m_Name, "Bosun") << what << ": renamed field read from its old name";
            EXPECT_TRUE(crew.nameRead) << what;
            EXPECT_EQ(crew.m_Count, 42) << what << ": reordered field";
            EXPECT_FLOAT_EQ(crew.m_Courage, 7.5f) << what << ": absent field keeps its default";
            EXPECT_FALSE(crew.courageRead) << what;
            EXPECT_EQ(crew.m_Extra, (std::vector<int32_t>{1, 2})) << what << ": absent array keeps its value";
            EXPECT_TRUE(crew.versionAtMost2) << what;
            EXPECT_FALSE(crew.currentVersion) << what;
            EXPECT_TRUE(crew.oldVersion1) << what;
            if (withConverter)
            {
                EXPECT_EQ(crew.m_Rank, -3) << what;
                EXPECT_EQ(crew.m_Marks, (std::vector<int32_t>{-1, 300, 7})) << what;
            }
            else
            {
                EXPECT_EQ(crew.m_Rank, -1) << what << ": no converter, the field keeps its value";
                EXPECT_EQ(crew.m_Marks, (std::vector<int32_t>{0, 0, 0})) << what;
            }
        }
    }
}

TEST(TypeTreeReadTransfer, OldNameLosesToTheNewNameWhenBothAreStored)
{
    RegisterAllowNameConversion("Log", "m_Old", "m_New");
    struct Case
    {
        const char* firstName;
        const char* secondName;
        int32_t expected;
    };
    const Case cases[] = {{"m_New", "m_Old", 1}, {"m_Old", "m_New", 1}};
    for (const Case& c : cases)
    {
        StoredLog stored;
        stored.firstName = c.firstName;
        stored.secondName = c.secondName;
        stored.first = 1;
        stored.second = 2;
        const TypeTree tree = BuildTree(stored);
        RunningLog running;
        ReadWithTree(running, tree, WriteValue(stored));
        EXPECT_EQ(running.m_Count, 9);
        // The first field in stored order that answers to the name, under either name.
        EXPECT_EQ(running.m_New, c.expected) << c.firstName << " then " << c.secondName;
    }
}

TEST(TypeTreeReadTransfer, CurrentTypeNameSelectsTheOldNames)
{
    RegisterAllowNameConversion("ScriptedGun", "m_OldRange", "m_Range");
    StoredGun stored;
    const TypeTree tree = BuildTree(stored);
    RunningGun running;
    ReadWithTree(running, tree, WriteValue(stored));
    EXPECT_FLOAT_EQ(running.m_Range, 12.5f);
}

struct Lamp
{
    TEST_STRUCT("Lamp")
    bool m_Lit = false;
    int32_t m_Level = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Lit);
        transfer.Align();
        TRANSFER(m_Level);
    }
};

// Any stored byte but 0 is a true bool holding 1, in sequence and by name, in both byte orders.
TEST(TypeTreeReadTransfer, StoredBoolBytesOtherThanZeroReadAsTrue)
{
    Lamp lamp;
    lamp.m_Level = 7;
    const TypeTree tree = BuildTree(lamp);
    const TypeTree byName = ByName(tree);
    for (uint8_t stored : {uint8_t(0), uint8_t(2), uint8_t(0xFF)})
    {
        for (const TypeTree* layout : {&tree, &byName})
        {
            for (bool bigEndian : {false, true})
            {
                dynamic_array<uint8_t> bytes = StoredBytes(lamp, tree, bigEndian);
                bytes[0] = stored;
                Lamp read;
                ReadWithTree(read, *layout, bytes, SwapFlag(bigEndian));
                uint8_t held;
                std::memcpy(&held, &read.m_Lit, 1);
                EXPECT_EQ(held, stored != 0 ? 1 : 0) << int(stored) << " " << bigEndian;
                EXPECT_EQ(read.m_Level, 7);
            }
        }
    }
}

TEST(TypeTreeReadTransfer, SameLayoutReadsLikeTheBinaryRead)
{
    SerializeTestObject* source = MakeTestObject<SerializeTestObject>();
    source->m_Flag = true;
    source->m_Short = -2;
    source->m_Int = 0x12345678;
    source->m_Text = "a";
    source->m_Floats = {1.5f, -2.0f};
    source->m_Table = {{"c", 2}, {"ab", 1}};
    source->m_Blob = {9, 8, 7, 6, 5};
    source->m_Stream.offset = 16;
    source->m_Stream.size = 32;
    source->m_Stream.path = "res";
    source->m_Target.SetInstanceID(-12);

    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // As stored (read in sequence), and with fields found by name.
    const TypeTree byName = ByName(tree);
    for (const TypeTree* stored : {static_cast<const TypeTree*>(&tree), &byName})
    {
        for (bool bigEndian : {false, true})
        {
            dynamic_array<uint8_t> data = bytes;
            if (bigEndian)
            {
                ASSERT_EQ(SwapByTree(stored->Root(), data.data(), 0), data.size());
            }
            SerializeTestObject* copy = MakeTestObject<SerializeTestObject>();
            LogRecorder log;
            EXPECT_TRUE(ReadObjectWithTypeTree(*copy, *stored, data.data(), data.size(), SwapFlag(bigEndian)));
            EXPECT_TRUE(log.Messages().empty());
            EXPECT_TRUE(copy->m_Flag);
            EXPECT_EQ(copy->m_Short, -2);
            EXPECT_EQ(copy->m_Int, 0x12345678);
            EXPECT_EQ(copy->m_Text, "a");
            EXPECT_EQ(copy->m_Floats, source->m_Floats);
            EXPECT_EQ(copy->m_Table, source->m_Table);
            EXPECT_EQ(std::vector<uint8_t>(copy->m_Blob.begin(), copy->m_Blob.end()),
                      (std::vector<uint8_t>{9, 8, 7, 6, 5}));
            EXPECT_EQ(copy->m_Stream, source->m_Stream);
            EXPECT_EQ(copy->m_Target.GetInstanceID(), -12);
            Object::Destroy(copy);
        }
    }
    // The tree remembers that it matched; a change to it is noticed: "m_Int" is no longer stored.
    tree.SetName(tree.Root().FindByPath("m_Int"), "m_Old");
    SerializeTestObject* copy = MakeTestObject<SerializeTestObject>();
    EXPECT_TRUE(ReadObjectWithTypeTree(*copy, tree, bytes.data(), bytes.size(), 0));
    EXPECT_EQ(copy->m_Int, 0);
    EXPECT_EQ(copy->m_Text, "a");
    Object::Destroy(copy);
    Object::Destroy(source);
}

TEST(TypeTreeReadTransfer, SameLayoutIsReadInSequenceToTheEnd)
{
    Convoy convoy;
    convoy.m_Ids = {1, 2, 3};
    convoy.m_Ships = {"Tern", "Albatross"};
    convoy.m_Fuel = 2.5;
    const TypeTree tree = BuildTree(convoy);
    const dynamic_array<uint8_t> bytes = WriteValue(convoy);
    for (int read = 0; read < 2; ++read)
    {
        Convoy copy;
        const ReadResult r = ReadWithTree(copy, tree, bytes);
        EXPECT_EQ(copy.m_Ships, convoy.m_Ships);
        EXPECT_EQ(copy.m_Fuel, 2.5);
        EXPECT_EQ(r.skipped, 0u);
        EXPECT_EQ(r.end, bytes.size()) << "the whole object was consumed";
    }
    // Data cut short: reported as out of bounds as by any other read.
    Convoy copy;
    LogRecorder log;
    const ReadResult r = ReadWithTree(copy, tree, bytes, 0, bytes.size() - 4);
    EXPECT_TRUE(r.outOfBounds);
    EXPECT_FALSE(log.Messages().empty());
    EXPECT_EQ(copy.m_Fuel, 0.0);
}

TEST(TypeTreeReadTransfer, FixedSizeArraysTakeTheFastPaths)
{
    Convoy convoy;
    for (int i = 0; i < 1000; ++i)
        convoy.m_Ids.push_back(i * 7 - 300);
    for (int i = 0; i < 500; ++i)
        convoy.m_Route.push_back(Vector3f(float(i), -float(i), 0.25f * float(i)));
    convoy.m_Motto = "Steady as she goes, and keep the powder dry";
    convoy.m_Ships = {"Tern", "", "Albatross"};
    convoy.m_Flag = -7;
    convoy.m_Fuel = 1234.5;
    const TypeTree tree = ByName(BuildTree(convoy));
    for (bool bigEndian : {false, true})
    {
        Convoy copy;
        const ReadResult r = ReadWithTree(copy, tree, StoredBytes(convoy, tree, bigEndian), SwapFlag(bigEndian));
        EXPECT_FALSE(r.outOfBounds);
        EXPECT_EQ(copy.m_Ids, convoy.m_Ids);
        ASSERT_EQ(copy.m_Route.size(), convoy.m_Route.size());
        EXPECT_TRUE(std::memcmp(copy.m_Route.data(), convoy.m_Route.data(), 500 * sizeof(Vector3f)) == 0);
        EXPECT_EQ(copy.m_Motto, convoy.m_Motto);
        EXPECT_EQ(copy.m_Ships, convoy.m_Ships);
        EXPECT_EQ(copy.m_Flag, -7);
        EXPECT_EQ(copy.m_Fuel, 1234.5);
    }
}

// A "Vector3f" of the running size stored in another field order: read by name, never as a block,
// also after the same tree was read as the running layout and then changed.
TEST(TypeTreeReadTransfer, StructuresAreCopiedAsOneBlockOnlyWhenStoredAsLaidOut)
{
    Convoy convoy;
    convoy.m_Route.push_back(Vector3f(1, 2, 3));
    convoy.m_Route.push_back(Vector3f(4, 5, 6));
    TypeTree tree = ByName(BuildTree(convoy));
    const dynamic_array<uint8_t> bytes = WriteValue(convoy);
    {
        Convoy copy;
        ReadWithTree(copy, tree, bytes);
        ASSERT_EQ(copy.m_Route.size(), 2u);
        EXPECT_EQ(copy.m_Route[1].z, 6.0f);
    }
    // The stored element now names its fields z, y, x: the same bytes mean (3, 2, 1).
    const TypeTreeIterator x = tree.Root().FindByPath("m_Route.Array.data.x");
    const TypeTreeIterator z = tree.Root().FindByPath("m_Route.Array.data.z");
    ASSERT_FALSE(x.IsNull());
    tree.SetName(x, "z");
    tree.SetName(z, "x");
    Convoy copy;
    ReadWithTree(copy, tree, bytes);
    ASSERT_EQ(copy.m_Route.size(), 2u);
    EXPECT_EQ(copy.m_Route[0].x, 3.0f);
    EXPECT_EQ(copy.m_Route[0].y, 2.0f);
    EXPECT_EQ(copy.m_Route[0].z, 1.0f);
    EXPECT_EQ(copy.m_Route[1].x, 6.0f);
}

TEST(TypeTreeReadTransfer, VariableSizeElementsAreReadInLinearTime)
{
    // Elements read in full: each ends where the next begins, nothing is walked.
    {
        Convoy convoy;
        for (int i = 0; i < 1000; ++i)
            convoy.m_Ships.push_back(EngineString(("Ship #" + std::to_string(i)).c_str()));
        convoy.m_Fuel = 3.0;
        const TypeTree tree = ByName(BuildTree(convoy));
        Convoy copy;
        const ReadResult r = ReadWithTree(copy, tree, WriteValue(convoy));
        EXPECT_EQ(copy.m_Ships, convoy.m_Ships);
        EXPECT_EQ(copy.m_Fuel, 3.0);
        EXPECT_EQ(r.skipped, 0u);
    }
    // Elements read in part (a field of each is no longer wanted): the elements are walked, each
    // from the one before, so twice the elements cost twice the work (walking each from the first
    // would cost four times).
    auto skippedFor = [](int count) {
        Roster roster;
        for (int i = 0; i < count; ++i)
        {
            const std::string name = std::string(static_cast<size_t>(i % 9), 'x') + "#" + std::to_string(i);
            roster.m_Entries.push_back(RosterEntry{EngineString(name.c_str()), EngineString("note")});
        }
        roster.m_After = 3;
        const TypeTree tree = BuildTree(roster);
        NameList names;
        const ReadResult r = ReadWithTree(names, tree, WriteValue(roster));
        EXPECT_EQ(names.m_Entries.size(), static_cast<size_t>(count));
        EXPECT_EQ(names.m_Entries.back().name, roster.m_Entries.back().name);
        EXPECT_EQ(names.m_After, 3);
        return r.skipped;
    };
    const uint64_t small = skippedFor(1000);
    const uint64_t large = skippedFor(2000);
    EXPECT_GE(small, 1000u);
    EXPECT_LT(static_cast<double>(large), 2.2 * static_cast<double>(small));
}

// Stepping over unread arrays finds the bytes after them exactly, whatever alignment the elements
// carry and wherever they start.
TEST(TypeTreeReadTransfer, UnreadArraysAreSteppedOverExactly)
{
    for (int count : {0, 1, 2, 3, 5, 1000})
        for (bool bigEndian : {false, true})
        {
            Keel keel;
            keel.m_Lead = 3;
            keel.m_Ribs1.resize(static_cast<size_t>(count));
            keel.m_Ribs2.resize(static_cast<size_t>(count / 2 + 1));
            keel.m_Ribs3.resize(static_cast<size_t>(count % 3));
            for (int i = 0; i < count % 4; ++i)
                keel.m_Frames.push_back(
                    Frame{static_cast<int16_t>(i), std::vector<uint8_t>(static_cast<size_t>(i * 3), 1)});
            keel.m_After = 0x5EA + count;
            const TypeTree tree = BuildTree(keel);
            const dynamic_array<uint8_t> bytes = StoredBytes(keel, tree, bigEndian);
            BareKeel bare;
            const ReadResult r = ReadWithTree(bare, tree, bytes, SwapFlag(bigEndian));
            EXPECT_FALSE(r.outOfBounds) << count;
            EXPECT_EQ(bare.m_Lead, 3) << count;
            EXPECT_EQ(bare.m_After, 0x5EA + count) << count;
            // Lists of elements without counts are one step each, however long; a frame is a few.
            EXPECT_LE(r.skipped, 12u + 6u * keel.m_Frames.size()) << count;
        }
}

TEST(TypeTreeReadTransfer, RootNameMismatchIsReportedAndReadOn)
{
    Readings readings;
    readings.m_After = 5;
    TypeTree tree = BuildTree(readings);
    tree.SetName(tree.Root(), "Root");
    Readings copy;
    LogRecorder log;
    ReadWithTree(copy, tree, WriteValue(readings));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "name != m_OldBaseType.Name ()");
    EXPECT_EQ(copy.m_After, 5);
}

TEST(TypeTreeReadTransfer, CorruptedCountsAreRefusedBeforeAllocating)
{
    Readings readings;
    readings.m_Values = {1, 2, 3};
    readings.m_After = 77;
    const TypeTree tree = BuildTree(readings);
    const dynamic_array<uint8_t> good = WriteValue(readings);

    struct Case
    {
        const char* what;
        int32_t count;
        bool refused;
    };
    const Case cases[] = {
        {"stored count", 3, false},
        {"one more than fits", 5, true},
        {"negative", -1, true},
        {"near 2^31", 0x7FFFFFFF, true},
        {"2^30: 4 x count wraps to 0 in 32 bits", 0x40000000, true},
    };
    const TypeTree byName = ByName(tree);
    for (const Case& c : cases)
        for (const TypeTree* stored : {static_cast<const TypeTree*>(&tree), &byName})
        {
            dynamic_array<uint8_t> bytes = good;
            std::memcpy(bytes.data(), &c.count, 4);
            Readings copy;
            copy.m_Values = {9};
            LogRecorder log;
            const ReadResult r = ReadWithTree(copy, *stored, bytes);
            EXPECT_EQ(r.outOfBounds, c.refused) << c.what;
            if (c.refused)
            {
                EXPECT_TRUE(copy.m_Values.empty()) << c.what;
                ASSERT_FALSE(log.Messages().empty()) << c.what;
                EXPECT_NE(log.Messages()[0].find("is corrupted!"), std::string::npos) << c.what;
            }
            else
            {
                EXPECT_EQ(copy.m_Values, readings.m_Values) << c.what;
                EXPECT_EQ(copy.m_After, 77) << c.what;
            }
        }
}

// A stored element may claim to take no byte, or one, while the running element takes many: the
// count is then held to what the running container may take for the bytes left (as the binary
// read holds it), and a refused count sizes nothing.
TEST(TypeTreeReadTransfer, ContainersNeverOutgrowTheBytesLeft)
{
    struct Case
    {
        const char* what;
        const char* field;
        const char* elementType;
        int32_t elementSize;
        int32_t count;
        bool refused;
    };
    const Case cases[] = {
        {"plates stored in no bytes, one per byte", "m_Plates", "Plate", 0, 4096, true},
        {"plates stored in one byte each", "m_Plates", "Plate", 1, 4096, true},
        {"plates stored in no bytes, a few", "m_Plates", "Plate", 0, 512, false},
        {"plates stored in half their running size", "m_Plates", "Plate", 32, 128, false},
        {"plates stored in their running size", "m_Plates", "Plate", 64, 64, false},
        {"labels stored in no bytes, one per byte", "m_Labels", "string", 0, 4096, true},
        {"labels stored in no bytes, a few", "m_Labels", "string", 0, 1024, false},
    };
    constexpr size_t kDataBytes = 4096;
    for (const Case& c : cases)
    {
        TypeTree stored;
        stored.SetName(stored.Root(), "Base");
        stored.SetTypeName(stored.Root(), "Hull");
        const TypeTreeIterator field = AddStoredNode(stored, stored.Root(), c.field, "vector", -1);
        const TypeTreeIterator array = AddStoredNode(stored, field, "Array", "Array", -1, 0, true);
        AddStoredNode(stored, array, "size", "int", 4);
        AddStoredNode(stored, array, "data", c.elementType, c.elementSize);
        AddStoredNode(stored, stored.Root(), "m_Padding", "TypelessData",
                      static_cast<int32_t>(kDataBytes) - c.count * c.elementSize);
        AddStoredNode(stored, stored.Root(), "m_After", "int", 4);

        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.resize_initialized(4 + kDataBytes + 4, 0);
        std::memcpy(bytes.data(), &c.count, 4);
        const int32_t after = 77;
        std::memcpy(bytes.data() + 4 + kDataBytes, &after, 4);

        Hull hull;
        LogRecorder log;
        const ReadResult r = ReadWithTree(hull, stored, bytes);
        const size_t size = c.field[2] == 'P' ? hull.m_Plates.size() : hull.m_Labels.size();
        const size_t capacity = c.field[2] == 'P' ? hull.m_Plates.capacity() : hull.m_Labels.capacity();
        EXPECT_EQ(r.outOfBounds, c.refused) << c.what;
        if (c.refused)
        {
            EXPECT_EQ(capacity, 0u) << c.what << ": nothing was sized for the refused count";
            ASSERT_FALSE(log.lines.empty()) << c.what;
            EXPECT_NE(log.lines[0].message.find("is corrupted!"), std::string::npos) << c.what;
        }
        else
        {
            EXPECT_EQ(size, static_cast<size_t>(c.count)) << c.what;
            EXPECT_EQ(hull.m_After, 77) << c.what;
            EXPECT_TRUE(log.lines.empty()) << c.what;
        }
    }
}

TEST(TypeTreeReadTransfer, StoredTreesThatDoNotFitTheDataReadZeros)
{
    Readings readings;
    readings.m_Values = {1, 2, 3};
    readings.m_After = 77;
    const dynamic_array<uint8_t> bytes = WriteValue(readings);
    {
        // The object's range ends inside the last field.
        const TypeTree tree = ByName(BuildTree(readings));
        Readings copy;
        copy.m_After = 5;
        LogRecorder log;
        const ReadResult r = ReadWithTree(copy, tree, bytes, 0, bytes.size() - 2);
        EXPECT_TRUE(r.outOfBounds);
        EXPECT_EQ(copy.m_Values, readings.m_Values);
        EXPECT_EQ(copy.m_After, 0) << "bytes outside the range read as zeros";
        EXPECT_FALSE(log.Messages().empty());
    }
    {
        // An array node without an element node, and a field claiming 2^31 - 1 bytes before the last.
        TypeTree lying;
        lying.SetName(lying.Root(), "Base");
        lying.SetTypeName(lying.Root(), "Readings");
        TypeTreeIterator values = lying.AddChildNode(lying.Root());
        lying.SetName(values, "m_Values");
        lying.SetTypeName(values, "vector");
        TypeTreeIterator array = lying.AddChildNode(values);
        lying.SetName(array, "Array");
        lying.SetTypeName(array, "Array");
        lying.GetNode(array).m_IsArray = 1;
        TypeTreeIterator size = lying.AddChildNode(array);
        lying.SetName(size, "size");
        lying.SetTypeName(size, "int");
        lying.GetNode(size).m_ByteSize = 4;
        TypeTreeIterator huge = lying.AddChildNode(lying.Root());
        lying.SetName(huge, "m_Huge");
        lying.SetTypeName(huge, "int");
        lying.GetNode(huge).m_ByteSize = 0x7FFFFFFF;
        TypeTreeIterator after = lying.AddChildNode(lying.Root());
        lying.SetName(after, "m_After");
        lying.SetTypeName(after, "int");
        lying.GetNode(after).m_ByteSize = 4;

        Readings copy;
        copy.m_After = 5;
        LogRecorder log;
        const ReadResult r = ReadWithTree(copy, lying, bytes);
        EXPECT_TRUE(r.outOfBounds);
        EXPECT_TRUE(copy.m_Values.empty());
        EXPECT_EQ(copy.m_After, 0);
        EXPECT_FALSE(log.Messages().empty());
    }
}
