#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/SerializedObjectRead.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// An open reader over bytes that outlive it.
struct OpenedFile
{
    explicit OpenedFile(const dynamic_array<uint8_t>& data, uint32_t options = 0)
        : bytes(data), source(bytes.data(), bytes.size()), file(SerializedFile::Create())
    {
        result = file->Open(source, nullptr, options, 0, -1);
    }
    ~OpenedFile() { file->Release(); }

    dynamic_array<uint8_t> bytes;
    MemoryCacheReader source;
    SerializedFile* file;
    int32_t result;
};

void PutBigEndian32(dynamic_array<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value >> 24);
    bytes[at + 1] = static_cast<uint8_t>(value >> 16);
    bytes[at + 2] = static_cast<uint8_t>(value >> 8);
    bytes[at + 3] = static_cast<uint8_t>(value);
}

// The smallest version-17 file: one object of class 1, path identifier 1, 4 bytes of data.
dynamic_array<uint8_t> MinimalFile()
{
    const uint8_t bytes[] = {
        0,    0,    0,    73,   0,   0,    0,    100, 0, 0, 0, 17, 0, 0, 0, 96, 0, 0, 0, 0, // header
        '5',  '.',  '5',  '.',  '0', 'p',  '2',  0,                                         // engine version
        9,    0,    0,    0,                                                                // target platform
        0,                                                                                  // no type trees
        1,    0,    0,    0,                                                                // type count
        1,    0,    0,    0,    0,   0xFF, 0xFF,                               // class 1, not stripped, no script
        0,    0,    0,    0,    0,   0,    0,    0,   0, 0, 0, 0,  0, 0, 0, 0, // type hash
        1,    0,    0,    0,                                                   // object count
        1,    0,    0,    0,    0,   0,    0,    0,                            // path identifier
        0,    0,    0,    0,    4,   0,    0,    0,   0, 0, 0, 0,              // start, size, type
        0,    0,    0,    0,                                                   // script types
        0,    0,    0,    0,                                                   // externals
        0,                                                                     // user information
        0,    0,    0,                                                         // to the 8-byte data offset
        0xDE, 0xAD, 0xBE, 0xEF,                                                // the object
    };
    dynamic_array<uint8_t> out(kMemTempAlloc);
    for (uint8_t b : bytes)
        out.push_back(b);
    return out;
}

dynamic_array<uint8_t> WriteFile(const SerializedFileWriter& writer)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
    return bytes;
}

SerializeTestObject* MakeFilled(int32_t value)
{
    SerializeTestObject* object = MakeTestObject<SerializeTestObject>();
    object->m_Flag = true;
    object->m_Short = static_cast<int16_t>(value);
    object->m_Int = value * 1000;
    object->m_Text = "frigate";
    object->m_Floats = {1.5f, float(value)};
    object->m_Blob.push_back(7);
    return object;
}

// Stored elements that take no bytes, in the forms a tree can give them.
enum class EmptyElement
{
    kVariableWithoutChildren,
    kZeroSizeThatAligns,
    kStructureOfZeroSizeFields,
};

// A layout the running class does not know: "m_Grid", rows of cells that take no bytes, stored
// before the class's "m_Int".
TypeTree GridTree(EmptyElement kind)
{
    TypeTree tree;
    tree.SetName(tree.Root(), "Base");
    tree.SetTypeName(tree.Root(), "SerializeTestObject");
    const TypeTreeIterator grid = AddStoredNode(tree, tree.Root(), "m_Grid", "vector", -1);
    const TypeTreeIterator rows = AddStoredNode(tree, grid, "Array", "Array", -1, 0, true);
    AddStoredNode(tree, rows, "size", "int", 4);
    const TypeTreeIterator row = AddStoredNode(tree, rows, "data", "vector", -1);
    const TypeTreeIterator cells = AddStoredNode(tree, row, "Array", "Array", -1, 0, true);
    AddStoredNode(tree, cells, "size", "int", 4);
    switch (kind)
    {
        case EmptyElement::kVariableWithoutChildren: AddStoredNode(tree, cells, "data", "Cell", -1); break;
        case EmptyElement::kZeroSizeThatAligns: AddStoredNode(tree, cells, "data", "Cell", 0, kAlignBytesFlag); break;
        case EmptyElement::kStructureOfZeroSizeFields:
        {
            const TypeTreeIterator cell = AddStoredNode(tree, cells, "data", "Cell", -1, kAnyChildUsesAlignBytesFlag);
            AddStoredNode(tree, cell, "m_A", "Empty", 0, kAlignBytesFlag);
            AddStoredNode(tree, cell, "m_B", "Empty", 0);
            break;
        }
    }
    AddStoredNode(tree, tree.Root(), "m_Int", "int", 4);
    return tree;
}

// The grid's data: `rows` rows, row i claiming rows - i cells (as many as a count of 4 bytes per
// cell allows in what is left), then m_Int 4242.
dynamic_array<uint8_t> GridData(int32_t rows, bool bigEndian)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.resize_initialized(4 * (static_cast<size_t>(rows) + 2), 0);
    size_t at = 0;
    auto put = [&](int32_t value) {
        if (bigEndian)
            SwapEndianBytes(value);
        std::memcpy(data.data() + at, &value, 4);
        at += 4;
    };
    put(rows);
    for (int32_t i = 0; i < rows; ++i)
        put(rows - i);
    put(4242);
    return data;
}

bool HasMessage(const LogRecorder& log, const std::string& text)
{
    for (const std::string& message : log.Messages())
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}
}

TEST(SerializedFile, MinimalFileOpensAndWriterMatchesItByteForByte)
{
    const dynamic_array<uint8_t> golden = MinimalFile();
    OpenedFile opened(golden);
    ASSERT_EQ(opened.result, 0);
    ASSERT_EQ(opened.file->GetObjects().size(), 1u);
    const ObjectEntry& object = opened.file->GetObjects()[0];
    EXPECT_EQ(object.pathID, 1);
    EXPECT_EQ(object.byteStart, 96u);
    EXPECT_EQ(object.byteSize, 4u);
    EXPECT_EQ(opened.file->GetTypes()[0].classID, 1);
    EXPECT_EQ(opened.file->GetTargetPlatform(), 9);
    EXPECT_FALSE(opened.file->HasTypeTrees());
    EXPECT_EQ(opened.file->GetHighestLocalID(), 1);

    SerializedFileWriter writer;
    const uint8_t data[] = {0xDE, 0xAD, 0xBE, 0xEF};
    writer.AddRawObject(0, 1, data, sizeof(data));
    EXPECT_EQ(ToVector(WriteFile(writer)), ToVector(golden));
}

// Each object entry is checked before it is taken: a type past the table, a range past the data
// or past 32 bits, or a start off the 8-byte grid makes the whole file invalid.
TEST(SerializedFile, DamagedObjectEntriesAreRefused)
{
    struct Case
    {
        const char* name;
        size_t at; // offset in MinimalFile of the little-endian word to replace
        uint32_t value;
        bool reported; // the invalid-file line is logged
    };
    const Case cases[] = {
        {"type index past the table", 80, 1, false},
        {"data past the end of the file", 76, 5, false},
        {"start past 32 bits", 72, 0xFFFFFFF0u, false},
        {"start off the 8-byte grid", 72, 2, true},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes = MinimalFile();
        std::memcpy(bytes.data() + c.at, &c.value, 4);
        if (c.at == 72 && c.value == 2)
        {
            const uint32_t size = 2; // keeps the range inside the file
            std::memcpy(bytes.data() + 76, &size, 4);
        }
        LogRecorder log;
        OpenedFile opened(bytes);
        EXPECT_EQ(opened.result, -1) << c.name;
        EXPECT_TRUE(opened.file->GetObjects().empty()) << c.name;
        ASSERT_EQ(log.Messages().size(), c.reported ? 1u : 0u) << c.name;
        if (c.reported)
        {
            EXPECT_EQ(log.Messages()[0], "Invalid serialized file. File: \"MemoryStream\"") << c.name;
        }
    }
}

// Entries after the first are checked as the first is: a damaged one anywhere in the table
// refuses the file, with the invalid-file line only for a start off the 8-byte grid.
TEST(SerializedFile, DamagedEntryAfterGoodOnesIsRefused)
{
    struct Case
    {
        int entry;    // which of the three entries is damaged
        size_t field; // offset of the word in the entry: 8 start, 12 size, 16 type index
        uint32_t value;
        bool reported;
    };
    const Case cases[] = {
        {1, 16, 1, false}, {2, 16, 7, false}, {1, 12, 0x7FFFFFFFu, false}, {1, 8, 12, true}, {2, 8, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("entry " + std::to_string(c.entry) + ", field " + std::to_string(c.field));
        SerializedFileWriter writer;
        const uint8_t data[] = {1, 2, 3, 4};
        for (int i = 0; i < 3; ++i)
            writer.AddRawObject(0, 1, data, sizeof(data));
        dynamic_array<uint8_t> bytes = WriteFile(writer);
        {
            OpenedFile good(bytes);
            ASSERT_EQ(good.result, 0);
            ASSERT_EQ(good.file->GetObjects().size(), 3u);
        }
        // The entries follow the object count at 64, 20 bytes each.
        const size_t entry = 64 + 20 * static_cast<size_t>(c.entry);
        int64_t pathID;
        std::memcpy(&pathID, bytes.data() + entry, 8);
        ASSERT_EQ(pathID, c.entry + 1);
        std::memcpy(bytes.data() + entry + c.field, &c.value, 4);
        LogRecorder log;
        OpenedFile opened(bytes);
        EXPECT_EQ(opened.result, -1);
        EXPECT_EQ(log.Messages().size(), c.reported ? 1u : 0u);
    }
}

// Damage that every count and range check passes, but that leaves the file not holding together:
// a metadata block with bytes to spare or a text without its end, object data inside the
// metadata, a flag byte that is no flag, an object table out of order or sharing data, a script
// type index or a script type that names nothing. Each is refused.
TEST(SerializedFile, TablesThatDoNotHoldTogetherAreRefused)
{
    struct Case
    {
        const char* name;
        void (*edit)(dynamic_array<uint8_t>&);
    };
    // On MinimalFile: the block is [20, 93), the data offset 96.
    const Case minimal[] = {
        {"metadata size one past its tables", [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 0, 74); }},
        {"metadata size one short of the user information's zero",
         [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 0, 72); }},
        {"user information without its zero", [](dynamic_array<uint8_t>& b) { b[92] = 'x'; }},
        {"data offset inside the metadata", [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 12, 88); }},
        {"script type index past the script types",
         [](dynamic_array<uint8_t>& b) {
             b[42] = 0;
             b[43] = 0;
         }},
        {"script type index below -1", [](dynamic_array<uint8_t>& b) { b[42] = 0xFE; }},
        {"stripped flag neither 0 nor 1", [](dynamic_array<uint8_t>& b) { b[41] = 2; }},
        {"type-tree flag neither 0 nor 1", [](dynamic_array<uint8_t>& b) { b[32] = 0x80; }},
    };
    for (const Case& c : minimal)
    {
        dynamic_array<uint8_t> bytes = MinimalFile();
        c.edit(bytes);
        OpenedFile opened(bytes);
        EXPECT_EQ(opened.result, -1) << c.name;
    }

    // Three objects of 4 bytes at data offsets 0, 8 and 16; entries of 20 bytes from 64.
    const struct
    {
        const char* name;
        int entry;
        size_t field; // 0 path identifier, 8 start, 12 size
        uint32_t value;
    } entries[] = {
        {"identifier repeated", 1, 0, 1},
        {"identifiers descending", 2, 0, 1},
        {"two objects share their data", 1, 8, 0},
        {"an object's data running into the next's", 1, 12, 12},
    };
    for (const auto& c : entries)
    {
        SerializedFileWriter writer;
        const uint8_t data[] = {1, 2, 3, 4};
        for (int i = 0; i < 3; ++i)
            writer.AddRawObject(0, 1, data, sizeof(data));
        dynamic_array<uint8_t> bytes = WriteFile(writer);
        const size_t at = 64 + 20 * static_cast<size_t>(c.entry) + c.field;
        if (c.field == 0)
        {
            const int64_t pathID = c.value;
            std::memcpy(bytes.data() + at, &pathID, 8);
        }
        else
        {
            std::memcpy(bytes.data() + at, &c.value, 4);
        }
        OpenedFile opened(bytes);
        EXPECT_EQ(opened.result, -1) << c.name;
    }
}

// A script type names this file (0) or one of its externals (1 to the external count).
TEST(SerializedFile, ScriptTypesNameThisFileOrAnExternal)
{
    struct Case
    {
        int32_t fileIndex;
        bool withExternal;
        int32_t expected;
    };
    const Case cases[] = {{0, false, 0}, {1, false, -1}, {1, true, 0}, {2, true, -1}, {-1, true, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("file index " + std::to_string(c.fileIndex) + (c.withExternal ? ", one external" : ""));
        SerializedFileWriter writer;
        const uint8_t data[] = {1, 2, 3, 4};
        const int16_t script = writer.AddScriptType(c.fileIndex, 11500);
        writer.AddRawObject(0, 114, data, sizeof(data), nullptr, script);
        if (c.withExternal)
            writer.AddExternal("sharedassets0.assets", GUID{}, 0);
        OpenedFile opened(WriteFile(writer));
        EXPECT_EQ(opened.result, c.expected);
    }
}

TEST(SerializedFile, HeaderChecks)
{
    struct Case
    {
        const char* name;
        void (*edit)(dynamic_array<uint8_t>&);
        int32_t expected;
    };
    const Case cases[] = {
        {"unchanged", [](dynamic_array<uint8_t>&) {}, 0},
        {"19 bytes", [](dynamic_array<uint8_t>& b) { b.resize_initialized(19); }, -1},
        {"version 1", [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 8, 1); }, -1},
        {"version 18",
         [](dynamic_array<uint8_t>& b) {
             PutBigEndian32(b, 8, 18);
             PutBigEndian32(b, 4, 0);
         },
         1},
        {"metadata size all ones", [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 0, 0xFFFFFFFFu); }, -1},
        {"version 8 metadata size 0",
         [](dynamic_array<uint8_t>& b) {
             PutBigEndian32(b, 8, 8);
             PutBigEndian32(b, 0, 0);
         },
         -1},
        {"endianness 2", [](dynamic_array<uint8_t>& b) { b[16] = 2; }, -1},
        {"file size past the data", [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 4, 101); }, -1},
        {"data offset past the file", [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 12, 101); }, -1},
        {"metadata past the file", [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 0, 81); }, -1},
        {"object one byte past the file", [](dynamic_array<uint8_t>& b) { b[20 + 56] = 5; }, -1},
        {"object misaligned",
         [](dynamic_array<uint8_t>& b) {
             b[20 + 52] = 2;
             b[20 + 56] = 2;
         },
         -1},
        {"type index out of range", [](dynamic_array<uint8_t>& b) { b[20 + 60] = 1; }, -1},
        {"object count beyond the block", [](dynamic_array<uint8_t>& b) { b[20 + 43] = 0x40; }, -1},
        {"type count beyond the block", [](dynamic_array<uint8_t>& b) { b[20 + 16] = 0x40; }, -1},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes = MinimalFile();
        c.edit(bytes);
        LogRecorder log;
        OpenedFile opened(bytes);
        EXPECT_EQ(opened.result, c.expected) << c.name;
    }
}

// A metadata block of no bytes passes the header's own checks; the metadata reader must refuse
// it, not read a text from an empty (null) block.
TEST(SerializedFile, EmptyMetadataBlockIsACorruptedFile)
{
    struct Case
    {
        const char* name;
        dynamic_array<uint8_t> (*make)();
    };
    const Case cases[] = {
        {"version 17, the bare header",
         [] {
             dynamic_array<uint8_t> b(kMemTempAlloc);
             b.resize_initialized(20, 0);
             PutBigEndian32(b, 4, 20);
             PutBigEndian32(b, 8, 17);
             return b;
         }},
        {"version 8, only the endianness byte",
         [] {
             dynamic_array<uint8_t> b(kMemTempAlloc);
             b.resize_initialized(21, 0);
             PutBigEndian32(b, 0, 1);
             PutBigEndian32(b, 4, 21);
             PutBigEndian32(b, 8, 8);
             return b;
         }},
        {"writer-made little-endian file, metadata size 0",
         [] {
             SerializedFileWriter writer;
             const uint8_t data[4] = {1, 2, 3, 4};
             writer.AddRawObject(0, 1, data, 4);
             dynamic_array<uint8_t> b = WriteFile(writer);
             PutBigEndian32(b, 0, 0);
             return b;
         }},
        {"writer-made big-endian file with type trees, metadata size 0",
         [] {
             SerializedFileWriter::Settings settings;
             settings.bigEndian = true;
             settings.typeTrees = true;
             settings.formatVersion = 15;
             SerializedFileWriter writer(settings);
             const uint8_t data[4] = {1, 2, 3, 4};
             TypeTree tree;
             tree.SetName(tree.Root(), "Base");
             tree.SetTypeName(tree.Root(), "int");
             tree.GetNode(tree.Root()).m_ByteSize = 4;
             writer.AddRawObject(0, 1, data, 4, &tree);
             dynamic_array<uint8_t> b = WriteFile(writer);
             PutBigEndian32(b, 0, 0);
             return b;
         }},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        OpenedFile opened(c.make());
        EXPECT_EQ(opened.result, -1) << c.name;
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_EQ(log.lines[0].message, "Invalid serialized file. File: \"MemoryStream\"") << c.name;
        EXPECT_TRUE(opened.file->GetObjects().empty()) << c.name;
    }
}

TEST(SerializedFile, EmptyVersion9FileReads)
{
    SerializedFileWriter::Settings settings;
    settings.formatVersion = 9;
    settings.typeTrees = true;
    SerializedFileWriter writer(settings);
    dynamic_array<uint8_t> bytes = WriteFile(writer);
    const uint32_t fileSize =
        (uint32_t(bytes[4]) << 24) | (uint32_t(bytes[5]) << 16) | (uint32_t(bytes[6]) << 8) | bytes[7];
    const uint32_t dataOffset =
        (uint32_t(bytes[12]) << 24) | (uint32_t(bytes[13]) << 16) | (uint32_t(bytes[14]) << 8) | bytes[15];
    EXPECT_EQ(fileSize, dataOffset);
    OpenedFile opened(bytes);
    EXPECT_EQ(opened.result, 0);
    EXPECT_EQ(opened.file->GetHighestLocalID(), 0);
}

TEST(SerializedFile, TargetPlatformOtherThan9IsRefused)
{
    SerializedFileWriter::Settings settings;
    settings.targetPlatform = 13;
    SerializedFileWriter writer(settings);
    const uint8_t data[4] = {};
    writer.AddRawObject(0, 1, data, 4);
    LogRecorder log;
    OpenedFile opened(WriteFile(writer));
    EXPECT_EQ(opened.result, -1);
    EXPECT_TRUE(HasMessage(log, "created for another build target that is not compatible with this platform.\n"
                                "Please make sure to build AssetBundles using the build target platform that it is "
                                "used by.\nFile's Build target is: 13\n"));
}

TEST(SerializedFile, EngineVersionText)
{
    struct Case
    {
        const char* text;
        bool typeTrees;
        bool withObject;
        int32_t expected;
    };
    const Case cases[] = {
        {"5.5.0p2", false, true, 0},   {"5.5.0p3", false, true, -1},    {"4.5.0p2", false, true, -1},
        {"5.5.0p2 ", false, true, -1}, {"anything\n2", false, true, 0}, {"5.5.0p2\n3", false, true, -1},
        {"1.0", true, true, 0},        {"1.0", false, false, 0},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriter::Settings settings;
        settings.engineVersion = c.text;
        settings.typeTrees = c.typeTrees;
        SerializedFileWriter writer(settings);
        if (c.withObject)
        {
            SerializeTestObject* object = MakeFilled(1);
            writer.AddObject(*object);
            Object::Destroy(object);
        }
        LogRecorder log;
        OpenedFile opened(WriteFile(writer));
        EXPECT_EQ(opened.result, c.expected) << c.text;
        if (c.expected != 0)
        {
            // The file's text as a message quotes it: a control character escaped, so it stays one line.
            EXPECT_TRUE(HasMessage(log, "Expected version: 5.5.0p2. Actual version: " + CutForMessage(c.text) + "."))
                << c.text;
        }
    }
    // A built-in resource file is not checked.
    SerializedFileWriter::Settings settings;
    settings.engineVersion = "0.0";
    SerializedFileWriter writer(settings);
    const uint8_t data[4] = {};
    writer.AddRawObject(0, 1, data, 4);
    OpenedFile opened(WriteFile(writer), kBuiltinResourceFile);
    EXPECT_EQ(opened.result, 0);
}

TEST(SerializedFile, BigEndianTwinYieldsTheSameTables)
{
    SerializedFile* files[2];
    dynamic_array<uint8_t> bytes[2] = {dynamic_array<uint8_t>(kMemTempAlloc), dynamic_array<uint8_t>(kMemTempAlloc)};
    MemoryCacheReader* sources[2];
    GUID guid;
    guid.data[0] = 0x01020304;
    guid.data[3] = 0xA0B0C0D0;
    for (int endian = 0; endian < 2; ++endian)
    {
        SerializedFileWriter::Settings settings;
        settings.bigEndian = endian == 1;
        SerializedFileWriter writer(settings);
        const uint8_t data[12] = {};
        const int16_t script = writer.AddScriptType(1, 0x123456789LL);
        writer.AddRawObject(3, 1, data, 12);
        writer.AddRawObject(0, 114, data, 8, nullptr, script);
        writer.AddRawObject(0, 4, data, 4);
        writer.AddExternal("sharedassets0.assets", guid, 3);
        bytes[endian] = WriteFile(writer);
        sources[endian] = new MemoryCacheReader(bytes[endian].data(), bytes[endian].size());
        files[endian] = SerializedFile::Create();
        ASSERT_EQ(files[endian]->Open(*sources[endian], nullptr, 0, 0, -1), 0);
    }
    EXPECT_NE(ToVector(bytes[0]), ToVector(bytes[1]));
    EXPECT_TRUE(files[1]->IsBigEndian());
    const SerializedFile& a = *files[0];
    const SerializedFile& b = *files[1];
    ASSERT_EQ(a.GetObjects().size(), 3u);
    ASSERT_EQ(b.GetObjects().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(a.GetObjects()[i].pathID, b.GetObjects()[i].pathID);
        EXPECT_EQ(a.GetObjects()[i].byteStart, b.GetObjects()[i].byteStart);
        EXPECT_EQ(a.GetObjects()[i].byteSize, b.GetObjects()[i].byteSize);
        EXPECT_EQ(a.GetObjects()[i].typeIndex, b.GetObjects()[i].typeIndex);
    }
    ASSERT_EQ(a.GetTypes().size(), b.GetTypes().size());
    for (size_t i = 0; i < a.GetTypes().size(); ++i)
    {
        EXPECT_EQ(a.GetTypes()[i].classID, b.GetTypes()[i].classID);
        EXPECT_EQ(a.GetTypes()[i].scriptTypeIndex, b.GetTypes()[i].scriptTypeIndex);
    }
    ASSERT_EQ(b.GetScriptTypes().size(), 1u);
    EXPECT_EQ(b.GetScriptTypes()[0].localIdentifierInFile, 0x123456789LL);
    ASSERT_EQ(b.GetExternalCount(), 1u);
    EXPECT_EQ(b.GetExternal(0).guid, guid);
    EXPECT_EQ(b.GetExternal(0).type, 3);
    EXPECT_STREQ(b.GetExternal(0).path.c_str(), "sharedassets0.assets");
    for (int i = 0; i < 2; ++i)
    {
        files[i]->Release();
        delete sources[i];
    }
}

TEST(SerializedFile, EveryFormatVersionYieldsEqualObjectTables)
{
    SerializeTestObject* objects[3] = {MakeFilled(1), MakeFilled(2), MakeFilled(3)};
    objects[1]->m_Text = "a longer name than the others";
    struct Row
    {
        int64_t pathID;
        uint32_t size;
        int32_t classID;
        int32_t value;
    };
    std::vector<Row> reference;
    for (int version : {8, 9, 13, 14, 15, 16, 17})
    {
        SerializedFileWriter::Settings settings;
        settings.formatVersion = version;
        settings.typeTrees = true;
        SerializedFileWriter writer(settings);
        for (SerializeTestObject* object : objects)
            writer.AddObject(*object);
        OpenedFile opened(WriteFile(writer));
        ASSERT_EQ(opened.result, 0) << version;
        std::vector<Row> rows;
        for (const ObjectEntry& entry : opened.file->GetObjects())
        {
            EXPECT_EQ((entry.byteStart) % 8, 0u) << version;
            int32_t classID, label;
            ScriptTypeReference script;
            ASSERT_TRUE(opened.file->GetObjectInfo(entry.pathID, classID, script, label));
            SerializeTestObject* copy = MakeTestObject<SerializeTestObject>();
            bool withTree = true;
            LogRecorder log;
            ReadSerializedObject(*opened.file, entry.pathID, 1, true, nullptr, &withTree, *copy);
            EXPECT_FALSE(withTree) << version;
            EXPECT_TRUE(log.Messages().empty()) << version;
            rows.push_back(Row{entry.pathID, entry.byteSize, classID, copy->m_Int});
            Object::Destroy(copy);
        }
        if (reference.empty())
            reference = rows;
        ASSERT_EQ(rows.size(), reference.size()) << version;
        for (size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ(rows[i].pathID, reference[i].pathID) << version;
            EXPECT_EQ(rows[i].size, reference[i].size) << version;
            EXPECT_EQ(rows[i].classID, 360) << version;
            EXPECT_EQ(rows[i].value, reference[i].value) << version;
        }
    }
    EXPECT_EQ(reference[2].value, 3000);
    for (SerializeTestObject* object : objects)
        Object::Destroy(object);
}

TEST(SerializedFile, Version14AlignsPathIdentifiers)
{
    SerializedFileWriter::Settings settings;
    settings.formatVersion = 14;
    SerializedFileWriter writer(settings);
    const uint8_t data[4] = {};
    writer.AddRawObject(0, 1, data, 4);
    dynamic_array<uint8_t> bytes = WriteFile(writer);
    // text 8, platform 4, flag 1, type count 4, class 4, hash 16: the count ends at 41.
    const uint8_t* block = bytes.data() + 20;
    int32_t count;
    std::memcpy(&count, block + 37, 4);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(block[41] | block[42] | block[43], 0);
    int64_t pathID;
    std::memcpy(&pathID, block + 44, 8);
    EXPECT_EQ(pathID, 1);
    OpenedFile opened(bytes);
    EXPECT_EQ(opened.result, 0);
}

TEST(SerializedFile, LegacyTypesSplitByScriptAndRefuseMixedStripping)
{
    SerializedFileWriter::Settings settings;
    settings.formatVersion = 15;
    const uint8_t data[8] = {};
    {
        SerializedFileWriter writer(settings);
        const int16_t s0 = writer.AddScriptType(0, 10);
        const int16_t s1 = writer.AddScriptType(0, 11);
        const int16_t scripts[] = {s0, s1, s0, s1, s1};
        for (int16_t script : scripts)
            writer.AddRawObject(0, 114, data, 8, nullptr, script);
        OpenedFile opened(WriteFile(writer));
        ASSERT_EQ(opened.result, 0);
        ASSERT_EQ(opened.file->GetTypes().size(), 2u);
        EXPECT_EQ(opened.file->GetTypes()[0].scriptTypeIndex, 0);
        EXPECT_EQ(opened.file->GetTypes()[1].scriptTypeIndex, 1);
        // Objects of a script already split off find that entry again.
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(opened.file->GetObjects()[i].typeIndex, static_cast<uint32_t>(scripts[i])) << i;
    }
    {
        SerializedFileWriter writer(settings);
        writer.AddRawObject(0, 1, data, 8, nullptr, -1, false);
        writer.AddRawObject(0, 1, data, 8, nullptr, -1, true);
        LogRecorder log;
        OpenedFile opened(WriteFile(writer));
        EXPECT_EQ(opened.result, -1);
        EXPECT_TRUE(HasMessage(log, "Invalid serialized file. File: \"MemoryStream\""));
    }
}

TEST(SerializedFile, RemapLegacyClassIDs)
{
    const uint8_t data[8] = {};
    for (int byPath = 0; byPath < 2; ++byPath)
    {
        SerializedFileWriter writer;
        GUID guid;
        if (!byPath)
            guid.data[2] = 14;
        writer.AddExternal(byPath ? "library/quellin default resources" : "elsewhere", guid, 0);
        const int16_t terrain = writer.AddScriptType(1, 12000);
        const int16_t other = writer.AddScriptType(1, 12001);
        writer.AddRawObject(0, 114, data, 8, nullptr, terrain);
        writer.AddRawObject(0, 114, data, 8, nullptr, other);
        writer.AddRawObject(0, 241, data, 8);
        writer.AddRawObject(0, 243, data, 8);
        writer.AddRawObject(0, 245, data, 8);
        writer.AddRawObject(0, 1012, data, 8);
        OpenedFile opened(WriteFile(writer));
        ASSERT_EQ(opened.result, 0);
        const int32_t expected[] = {218, 114, 240, 273, 272, 1011};
        for (int64_t id = 1; id <= 6; ++id)
        {
            int32_t classID, label;
            ScriptTypeReference script;
            ASSERT_TRUE(opened.file->GetObjectInfo(id, classID, script, label));
            EXPECT_EQ(classID, expected[id - 1]) << id;
            EXPECT_EQ(label, 50);
        }
    }
}

TEST(SerializedFile, ReadObjectChoosesTheTransfer)
{
    SerializeTestObject* source = MakeFilled(7);
    TypeTree same;
    GenerateTypeTree(*source, same, kSerializedFileReaderOptions | kReadWriteFromSerializedFile);
    TypeTree changed(same);
    changed.GetNode(changed.Root().FindByPath("m_Int")).m_Version = 2;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToMemory(*source, data, kReadWriteFromSerializedFile);

    SerializedFileWriter::Settings settings;
    settings.typeTrees = true;
    SerializedFileWriter writer(settings);
    writer.AddRawObject(1, 360, data.data(), data.size(), &same);
    writer.AddRawObject(2, 360, data.data(), data.size(), &same);
    dynamic_array<uint8_t> padded(data);
    padded.push_back(0);
    padded.push_back(0);
    writer.AddRawObject(3, 360, padded.data(), padded.size(), &changed, -1, true);
    writer.AddRawObject(4, 360, padded.data(), padded.size()); // no trees: direct read, bytes left over
    settings.typeTrees = false;
    SerializedFileWriter plain(settings);
    plain.AddRawObject(1, 360, padded.data(), padded.size());

    OpenedFile opened(WriteFile(writer));
    ASSERT_EQ(opened.result, 0);
    for (int64_t id : {1, 2, 3})
    {
        SerializeTestObject* copy = MakeTestObject<SerializeTestObject>();
        bool withTree = false;
        const TypeTree* tree = nullptr;
        LogRecorder log;
        ReadSerializedObject(*opened.file, id, 1, true, &tree, &withTree, *copy);
        EXPECT_EQ(withTree, id == 3) << id;
        EXPECT_NE(tree, nullptr);
        EXPECT_TRUE(log.Messages().empty()) << id; // a tree read consuming less is fine
        EXPECT_EQ(copy->m_Int, 7000) << id;
        EXPECT_STREQ(copy->m_Text.c_str(), "frigate") << id;
        EXPECT_TRUE(copy->IsPersistent());
        Object::Destroy(copy);
    }
    EXPECT_EQ(opened.file->GetTypes()[0].compareState, 0);

    OpenedFile direct(WriteFile(plain));
    ASSERT_EQ(direct.result, 0);
    SerializeTestObject* copy = MakeTestObject<SerializeTestObject>();
    LogRecorder log;
    ReadSerializedObject(*direct.file, 1, 0, false, nullptr, nullptr, *copy);
    EXPECT_TRUE(HasMessage(log, "Mismatched serialization in the builtin class 'SerializeTestObject'. (Read " +
                                    std::to_string(data.size()) + " bytes but expected " +
                                    std::to_string(padded.size()) + " bytes)"));
    EXPECT_EQ(copy->GetHideFlags(), 0u);
    // An absent path identifier does nothing.
    bool withTree = true;
    ReadSerializedObject(*direct.file, 99, 0, false, nullptr, &withTree, *copy);
    EXPECT_FALSE(withTree);
    Object::Destroy(copy);
    Object::Destroy(source);
}

// Skipping an unknown field costs work in proportion to its bytes, whatever element counts it
// claims: rows of cells that take no bytes are not walked cell by cell (which took rows x rows
// steps: minutes for the 512 KB file). The work is the reader's count of stored fields stepped
// over; the data after the field must still be found.
TEST(SerializedFile, UnknownArraysOfEmptyElementsAreSkippedInLinearWork)
{
    const EmptyElement kinds[] = {EmptyElement::kVariableWithoutChildren, EmptyElement::kZeroSizeThatAligns,
                                  EmptyElement::kStructureOfZeroSizeFields};
    for (EmptyElement kind : kinds)
        for (bool bigEndian : {false, true})
        {
            const std::string what = "element kind " + std::to_string(static_cast<int>(kind)) +
                                     (bigEndian ? ", big-endian" : ", little-endian");
            uint64_t work[2] = {};
            size_t fileSize[2] = {};
            const int32_t rows[2] = {65500, 131000}; // the second file is 512 KB
            for (int i = 0; i < 2; ++i)
            {
                SerializedFileWriter::Settings settings;
                settings.typeTrees = true;
                settings.bigEndian = bigEndian;
                SerializedFileWriter writer(settings);
                const TypeTree tree = GridTree(kind);
                const dynamic_array<uint8_t> data = GridData(rows[i], bigEndian);
                writer.AddRawObject(1, 360, data.data(), data.size(), &tree);
                OpenedFile opened(WriteFile(writer));
                ASSERT_EQ(opened.result, 0) << what;
                fileSize[i] = opened.bytes.size();

                SerializeTestObject* copy = MakeTestObject<SerializeTestObject>();
                LogRecorder log;
                EXPECT_TRUE(ReadSerializedObject(*opened.file, 1, 1, false, nullptr, nullptr, *copy)) << what;
                EXPECT_EQ(copy->m_Int, 4242) << what;
                EXPECT_TRUE(log.lines.empty()) << what;

                // The same read with the reader's own count of the work.
                const ObjectEntry& entry = opened.file->GetObjects()[0];
                TypeTreeReadTransfer transfer;
                ASSERT_TRUE(transfer.SetupRead(opened.source, opened.file->GetTypes()[0].tree->Root(), entry.byteStart,
                                               entry.byteSize,
                                               kSerializedFileReaderOptions | kReadWriteFromSerializedFile |
                                                   (bigEndian ? static_cast<uint32_t>(kSwapEndianess) : 0u),
                                               kMemTempAlloc));
                copy->m_Int = 0;
                copy->VirtualRedirectTransfer(transfer);
                EXPECT_FALSE(transfer.IsOutOfBounds()) << what;
                EXPECT_EQ(copy->m_Int, 4242) << what;
                work[i] = transfer.GetSkippedFieldCount();
                transfer.End();
                Object::Destroy(copy);
            }
            EXPECT_GE(fileSize[1], 512u * 1024u) << what;
            EXPECT_GE(work[0], static_cast<uint64_t>(rows[0])) << what << ": the rows are stepped over";
            // Each running field looked up before "m_Int" steps over the grid once: a few steps per row.
            EXPECT_LE(work[1], static_cast<uint64_t>(fileSize[1])) << what;
            EXPECT_LT(static_cast<double>(work[1]), 2.2 * static_cast<double>(work[0])) << what;
        }
}

TEST(SerializedFile, ScriptBehaviourMismatchNamesUnknownScript)
{
    SerializeTestObject* source = MakeFilled(1);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToMemory(*source, data, kReadWriteFromSerializedFile);
    data.push_back(0);
    SerializedFileWriter writer;
    writer.AddRawObject(1, 114, data.data(), data.size());
    OpenedFile opened(WriteFile(writer));
    ASSERT_EQ(opened.result, 0);
    LogRecorder log;
    ReadSerializedObject(*opened.file, 1, 0, false, nullptr, nullptr, *source);
    EXPECT_TRUE(HasMessage(log, "A script behaviour (script unknown or not yet loaded) has a different serialization "
                                "layout when loading. (Read " +
                                    std::to_string(data.size() - 1) + " bytes but expected " +
                                    std::to_string(data.size()) + " bytes)\nDid you #ifdef QUELLIN_EDITOR"));
    Object::Destroy(source);
}

TEST(SerializedFile, BuiltinResourceObjectsGetHideFlags63)
{
    SerializeTestObject* source = MakeFilled(2);
    SerializedFileWriter writer;
    writer.AddObject(*source);
    OpenedFile opened(WriteFile(writer), kBuiltinResourceFile);
    ASSERT_EQ(opened.result, 0);
    EXPECT_NE(opened.file->GetOptions() & kSerializedFileReaderOptions, 0u);
    SerializeTestObject* copy = MakeTestObject<SerializeTestObject>();
    ReadSerializedObject(*opened.file, 1, 1, true, nullptr, nullptr, *copy);
    EXPECT_EQ(copy->GetHideFlags(), 63u);
    Object::Destroy(copy);
    Object::Destroy(source);
}

// Tables numbered without gaps are looked up by position, others by search: both give the
// same answers at the edges (before the first, the first, the last, past the last, negative).
TEST(SerializedFile, ObjectLookupWithAndWithoutGapsInTheIdentifiers)
{
    struct Case
    {
        std::vector<int64_t> stored;
        std::vector<int64_t> absent;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5}, {0, 6, -1, 100}}, {{-3, -2, -1}, {-4, 0}},          {{7}, {6, 8}},
        {{1, 2, 4, 5}, {0, 3, 6}},          {{10, 20, 21, 22}, {11, 19, 23}},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriter writer;
        const uint8_t data[8] = {};
        for (int64_t id : c.stored)
            writer.AddRawObject(id, 1000, data, 8);
        OpenedFile opened(WriteFile(writer));
        ASSERT_EQ(opened.result, 0);
        for (int64_t id : c.stored)
            EXPECT_TRUE(opened.file->HasObject(id)) << id;
        for (int64_t id : c.absent)
            EXPECT_FALSE(opened.file->HasObject(id)) << id;
    }
}

TEST(SerializedFile, QueriesAndReferenceCount)
{
    SerializeTestObject* source = MakeFilled(2);
    SerializedFileWriter writer;
    writer.AddObject(*source, 5);
    const uint8_t data[8] = {};
    writer.AddRawObject(9, 1000, data, 8); // no native class
    OpenedFile opened(WriteFile(writer));
    ASSERT_EQ(opened.result, 0);
    EXPECT_TRUE(opened.file->HasObject(5));
    EXPECT_FALSE(opened.file->HasObject(6));
    EXPECT_EQ(opened.file->GetTypeOfObject(5), TypeOf<SerializeTestObject>());
    EXPECT_EQ(opened.file->GetTypeOfObject(9), nullptr);
    EXPECT_EQ(opened.file->GetTypeOfObject(6), nullptr);
    EXPECT_EQ(opened.file->GetHighestLocalID(), 9);
    dynamic_array<int64_t> ids(kMemTempAlloc);
    opened.file->GetAllLocalIDs(ids);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], 5);
    ExternalReference external;
    external.path = "level1";
    opened.file->AddExternal(external);
    EXPECT_STREQ(opened.file->GetExternal(0).path.c_str(), "level1");
    opened.file->Retain();
    opened.file->Release();
    EXPECT_EQ(opened.file->GetRefCount(), 1);
    Object::Destroy(source);
}

namespace
{
struct Widened
{
    static const char* GetTypeString() { return "Widened"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    int64_t m_A = 0;
    bool m_B = false;
    int32_t m_C = 0;
    double m_D = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
        transfer.Align();
        transfer.Transfer(m_C, "m_C");
        transfer.Transfer(m_D, "m_D");
    }
};
struct Narrow
{
    static const char* GetTypeString() { return "Widened"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    int16_t m_A = -5;
    int32_t m_B = 7;
    uint8_t m_C = 200;
    float m_D = 2.5f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
        transfer.Transfer(m_C, "m_C");
        transfer.Align();
        transfer.Transfer(m_D, "m_D");
    }
};
}

TEST(SerializedFile, BuiltinConvertersWidenAndNarrow)
{
    RegisterBuiltinTypeConverters();
    Narrow stored;
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, 0);
    build.Transfer(stored, "Base");
    dynamic_array<uint8_t> bytes = WriteValue(stored);
    MemoryCacheReader source(bytes);
    Widened value;
    TypeTreeReadTransfer transfer;
    ASSERT_TRUE(transfer.SetupRead(source, tree.Root(), 0, bytes.size(), 0, kMemTempAlloc));
    transfer.Transfer(value, "Base");
    transfer.End();
    EXPECT_EQ(value.m_A, -5);  // SInt16 sign-extends
    EXPECT_TRUE(value.m_B);    // int 7 to bool
    EXPECT_EQ(value.m_C, 200); // UInt8 zero-extends
    EXPECT_DOUBLE_EQ(value.m_D, 2.5);
    TypeTreeReadTransfer::ClearConverters();
}

// Look-ups by identifier start from the entry found last: asked in table order, backwards, twice
// in a row, for identifiers between, before and after the stored ones, they answer as a search of
// the table does.
TEST(SerializedFile, LookupsInAnyOrderFindTheStoredEntries)
{
    SerializedFileWriter writer;
    const uint8_t data[] = {1, 2, 3, 4};
    std::vector<int64_t> stored;
    for (int64_t i = 0; i < 50; ++i)
    {
        stored.push_back(5 + i * 1000003 + (i % 3)); // gaps: not numbered one after another
        writer.AddRawObject(stored.back(), 1, data, sizeof(data));
    }
    OpenedFile opened(WriteFile(writer));
    ASSERT_EQ(opened.result, 0);

    std::vector<int64_t> asked;
    for (int64_t id : stored)
        asked.insert(asked.end(), {id, id, id + 1});
    for (auto it = stored.rbegin(); it != stored.rend(); ++it)
        asked.insert(asked.end(), {*it, *it - 1});
    asked.insert(asked.end(), {stored.front() - 1, stored.back() + 1, stored[7], stored[8], stored[6], INT64_MIN,
                               INT64_MAX, stored[49], stored[0]});
    for (int64_t id : asked)
    {
        const bool present = std::binary_search(stored.begin(), stored.end(), id);
        ASSERT_EQ(opened.file->HasObject(id), present) << id;
        if (present)
        {
            EXPECT_EQ(opened.file->GetTypeOfObject(id), opened.file->GetTypes()[0].type) << id;
        }
    }
}
