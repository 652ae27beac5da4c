#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Scripting/TextAsset.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Persistence/SerializedObjectRead.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeIterator.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
TextAsset* NewTextAsset()
{
    return static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Writes the asset alone into a file and reads it back into a fresh asset; the file's bytes
// come back through `outFile`.
TextAsset* RoundTrip(TextAsset& source, bool typeTrees, dynamic_array<uint8_t>& outFile)
{
    SerializedFileWriter::Settings settings;
    settings.typeTrees = typeTrees;
    SerializedFileWriter writer(settings);
    const int64_t pathID = writer.AddObject(source);
    EXPECT_TRUE(writer.Write(outFile));

    MemoryCacheReader reader(outFile.data(), outFile.size());
    SerializedFile* file = SerializedFile::Create();
    EXPECT_EQ(file->Open(reader, nullptr, 0, 0, -1), 0);
    TextAsset* copy = NewTextAsset();
    bool withTree = false;
    ReadSerializedObject(*file, pathID, 1, true, nullptr, &withTree, *copy);
    file->Release();
    return copy;
}
}

TEST(TextAsset, RoundTripsThroughASerializedFile)
{
    struct Case
    {
        const char* label;
        std::string text;
        std::string path;
        bool typeTrees;
    };
    const Case cases[] = {
        {"empty", std::string(), std::string(), false},
        {"empty with trees", std::string(), std::string(), true},
        {"json", "{\"hull\": 1200, \"guns\": [2, 4]}", "Assets/Data/ships.json", false},
        {"odd length, with trees", "abcde", "x", true},
        {"bytes with zeros and high bits", std::string("\0\x01\xff\xfe\0z", 6), "Assets/blob.bytes", false},
        {"long", std::string(5000, 'q'), "Assets/long.txt", true},
    };
    for (const Case& c : cases)
    {
        TextAsset* source = NewTextAsset();
        source->SetName("Table");
        source->SetScriptDontDirty(EngineString(c.text));
        source->SetPathName(EngineString(c.path));

        dynamic_array<uint8_t> first(kMemTempAlloc);
        TextAsset* copy = RoundTrip(*source, c.typeTrees, first);
        EXPECT_EQ(std::string(copy->GetScript().data(), copy->GetScript().size()), c.text) << c.label;
        EXPECT_EQ(std::string(copy->GetPathName().c_str()), c.path) << c.label;
        EXPECT_STREQ(copy->GetName(), "Table") << c.label;

        // Writing the copy gives the same file, byte for byte.
        dynamic_array<uint8_t> second(kMemTempAlloc);
        TextAsset* again = RoundTrip(*copy, c.typeTrees, second);
        EXPECT_EQ(std::string(first.begin(), first.end()), std::string(second.begin(), second.end())) << c.label;

        Object::Destroy(again);
        Object::Destroy(copy);
        Object::Destroy(source);
    }
}

TEST(TextAsset, StoredLayoutAlignsEachStringAndMarksTheText)
{
    TextAsset* asset = NewTextAsset();
    asset->SetScriptDontDirty(EngineString("abc")); // 3 bytes: padded to 4
    asset->SetPathName(EngineString("p"));
    TypeTree tree;
    GenerateTypeTree(*asset, tree, 0);
    TypeTreeIterator script = tree.Root().FindByPath("m_Script");
    ASSERT_FALSE(script.IsNull());
    EXPECT_STREQ(script.TypeName(), "string");
    EXPECT_EQ(script.GetNode().m_MetaFlag & 0x4000001u, 0x4000001u);
    TypeTreeIterator path = tree.Root().FindByPath("m_PathName");
    ASSERT_FALSE(path.IsNull());
    EXPECT_EQ(path.GetNode().m_MetaFlag & 0x1u, 0x1u);
    // m_Script comes right after the named-object fields, before m_PathName.
    EXPECT_LT(script.GetNode().m_Index, path.GetNode().m_Index);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
    asset->VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    const uint8_t expected[] = {0, 0, 0, 0,                    // empty name
                                3, 0, 0, 0, 'a', 'b', 'c', 0,  // text, padded to 4
                                1, 0, 0, 0, 'p', 0,   0,   0}; // path, padded to 4
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(std::begin(expected), std::end(expected)));
    Object::Destroy(asset);
}

TEST(TextAsset, ClassNameIsEmptyAndSetScriptForwards)
{
    TextAsset* asset = NewTextAsset();
    EXPECT_TRUE(asset->GetScriptClassName().empty());
    EXPECT_TRUE(asset->SetScript(EngineString("first"), true));
    EXPECT_STREQ(asset->GetScript().c_str(), "first");
    EXPECT_TRUE(asset->SetScriptDontDirty(EngineString("")));
    EXPECT_TRUE(asset->GetScript().empty());
    EXPECT_EQ(asset->GetType()->persistentTypeID, 49);
    EXPECT_STREQ(asset->GetType()->className, "TextAsset");
    Object::Destroy(asset);
}
