// The script asset: its stored form (current and version-1 data), class binding, run-time
// scripts for a class and the searches over lists of scripts.
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Scripting/CodeScript.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Persistence/SerializedObjectRead.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/ScriptCacheTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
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
CodeScript* NewScript()
{
    return static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
}

Hash128 MakeHash()
{
    Hash128 hash;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(hash.u64);
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(0xA0 + i);
    return hash;
}

// Reads the object of `pathID` from a written file into a fresh script.
CodeScript* ReadScript(const dynamic_array<uint8_t>& fileBytes, int64_t pathID, bool* outWithTree = nullptr)
{
    MemoryCacheReader reader(fileBytes.data(), fileBytes.size());
    SerializedFile* file = SerializedFile::Create();
    EXPECT_EQ(file->Open(reader, nullptr, 0, 0, -1), 0);
    CodeScript* copy = NewScript();
    bool withTree = false;
    EXPECT_TRUE(ReadSerializedObject(*file, pathID, 1, true, nullptr, &withTree, *copy));
    file->Release();
    if (outWithTree != nullptr)
        *outWithTree = withTree;
    return copy;
}

CodeScript* RoundTrip(CodeScript& source, bool typeTrees, dynamic_array<uint8_t>& outFile)
{
    SerializedFileWriter::Settings settings;
    settings.typeTrees = typeTrees;
    SerializedFileWriter writer(settings);
    const int64_t pathID = writer.AddObject(source);
    EXPECT_TRUE(writer.Write(outFile));
    return ReadScript(outFile, pathID);
}

// A script as stored by version 1: the assembly named by an identifier, no hash, no flag.
struct ScriptVersion1
{
    static const char* GetTypeString() { return "CodeScript"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    int version = 1;
    EngineString m_Name;
    int32_t m_ExecutionOrder = 0;
    EngineString m_ClassName;
    EngineString m_Namespace;
    EngineString m_AssemblyIdentifier;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        TRANSFER(m_Name);
        TRANSFER(m_ExecutionOrder);
        TRANSFER(m_ClassName);
        TRANSFER(m_Namespace);
        TRANSFER(m_AssemblyIdentifier);
    }
};
} // namespace

TEST(CodeScript, RoundTripsThroughASerializedFile)
{
    struct Case
    {
        const char* label;
        const char* className;
        const char* nameSpace;
        const char* assembly;
        int32_t order;
        bool editor;
        bool typeTrees;
    };
    const Case cases[] = {
        {"empty", "", "", "", 0, false, false},
        {"empty with trees", "", "", "", 0, false, true},
        {"game script", "Sailor", "CacheTest", kTestAssembly, -300, false, false},
        {"game script with trees", "Sailor", "CacheTest", kTestAssembly, 12, true, true},
        {"odd lengths", "Abcde", "N.S", "X.dll", 1, true, true},
    };
    for (const Case& c : cases)
    {
        CodeScript* source = NewScript();
        source->SetName(c.className);
        source->Init(EngineString("class Sailor { }"), c.className, c.nameSpace, c.assembly, c.editor);
        source->SetExecutionOrder(c.order);
        source->SetPropertiesHash(MakeHash());

        dynamic_array<uint8_t> first(kMemTempAlloc);
        CodeScript* copy = RoundTrip(*source, c.typeTrees, first);
        EXPECT_STREQ(copy->GetName(), c.className) << c.label;
        EXPECT_STREQ(copy->GetScriptClassName().c_str(), c.className) << c.label;
        EXPECT_STREQ(copy->GetNamespace().c_str(), c.nameSpace) << c.label;
        EXPECT_STREQ(copy->GetAssemblyName().c_str(), c.assembly) << c.label;
        EXPECT_EQ(copy->GetExecutionOrder(), c.order) << c.label;
        EXPECT_EQ(copy->IsEditorScript(), c.editor) << c.label;
        EXPECT_TRUE(copy->GetPropertiesHash() == MakeHash()) << c.label;
        EXPECT_TRUE(copy->GetScript().empty()) << c.label << ": the text is not stored";
        EXPECT_EQ(copy->GetScriptType(), kScriptTypeNotInitialized) << c.label << ": reading alone binds nothing";

        dynamic_array<uint8_t> second(kMemTempAlloc);
        CodeScript* again = RoundTrip(*copy, c.typeTrees, second);
        EXPECT_EQ(std::string(first.begin(), first.end()), std::string(second.begin(), second.end())) << c.label;

        Object::Destroy(again);
        Object::Destroy(copy);
        Object::Destroy(source);
    }
}

TEST(CodeScript, StoredLayoutAfterTheName)
{
    CodeScript* script = NewScript();
    script->Init(EngineString("ignored text"), "Abc", "", "Q.dll", true);
    script->SetExecutionOrder(-2);
    script->SetPropertiesHash(MakeHash());

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
    script->VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    const uint8_t expected[] = {
        0,    0,    0,    0,                            // "m_Name": empty
        0xFE, 0xFF, 0xFF, 0xFF,                         // "m_ExecutionOrder": -2
        0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, // "m_PropertiesHash", bytes[0] first
        0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 3,   0, 0, 0, 'A', 'b', 'c', 0, // "m_ClassName", padded to 4
        0,    0,    0,    0,                                                            // "m_Namespace"
        5,    0,    0,    0,    'Q',  '.',  'd',  'l',  'l', 0, 0, 0,                   // "m_AssemblyName"
        1,                                                                              // "m_IsEditorScript"
    };
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(std::begin(expected), std::end(expected)));

    TypeTree tree;
    GenerateTypeTree(*script, tree, 0);
    EXPECT_STREQ(tree.Root().TypeName(), "CodeScript");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 4);
    struct Field
    {
        const char* path;
        const char* type;
        uint32_t metaFlags;
    };
    const Field fields[] = {
        {"m_ExecutionOrder", "int", 0x10},
        {"m_PropertiesHash", "Hash128", 0x10},
        {"m_PropertiesHash.bytes[0]", "UInt8", 0x10},
        {"m_PropertiesHash.bytes[15]", "UInt8", 0x10},
        {"m_ClassName", "string", 0x10},
        {"m_Namespace", "string", 0x10},
        {"m_AssemblyName", "string", 0x10},
        {"m_IsEditorScript", "bool", 0x1},
    };
    for (const Field& f : fields)
    {
        TypeTreeIterator node = tree.Root().FindByPath(f.path);
        ASSERT_FALSE(node.IsNull()) << f.path;
        EXPECT_STREQ(node.TypeName(), f.type) << f.path;
        EXPECT_EQ(node.GetNode().m_MetaFlag & 0xFFu, f.metaFlags) << f.path;
    }
    EXPECT_TRUE(tree.Root().FindByPath("m_Script").IsNull());
    EXPECT_TRUE(tree.Root().FindByPath("m_PathName").IsNull());
    Object::Destroy(script);
}

TEST(CodeScript, VersionOneAssemblyIdentifiersAreConverted)
{
    struct Case
    {
        int version;
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    const Case cases[] = {
        {1, "Quellin Engine Special", "QuellinEngine.dll", "QuellinEngine"},
        {1, "Quellin Editor Special", "QuellinEditor.dll", "QuellinEditor"},
        {1, "Fleet", "Assembly - Fleet.dll", "Stored"},
        {2, "Quellin Engine Special", "", "Stored"}, // only data of version 1 or older name it so
    };
    for (const Case& c : cases)
    {
        ScriptVersion1 old;
        old.version = c.version;
        old.m_Name = "Old";
        old.m_ExecutionOrder = 77;
        old.m_ClassName = "Helm";
        old.m_Namespace = "Stored";
        old.m_AssemblyIdentifier = c.identifier;

        TypeTree tree;
        TypeTreeBuildTransfer build(tree, 0);
        build.Transfer(old, "Base");
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write;
        write.SetupWrite(sink, 0, kTargetPlatformInMemory);
        write.Transfer(old, "Base");
        write.CompleteWriting();

        SerializedFileWriter::Settings settings;
        settings.typeTrees = true;
        SerializedFileWriter writer(settings);
        const int64_t pathID = writer.AddRawObject(0, 115, bytes.data(), bytes.size(), &tree);
        dynamic_array<uint8_t> file(kMemTempAlloc);
        ASSERT_TRUE(writer.Write(file));

        bool withTree = false;
        CodeScript* script = ReadScript(file, pathID, &withTree);
        EXPECT_TRUE(withTree) << c.identifier;
        EXPECT_STREQ(script->GetName(), "Old") << c.identifier;
        EXPECT_EQ(script->GetExecutionOrder(), 77) << c.identifier;
        EXPECT_STREQ(script->GetScriptClassName().c_str(), "Helm") << c.identifier;
        EXPECT_STREQ(script->GetAssemblyName().c_str(), c.assembly) << c.identifier;
        EXPECT_STREQ(script->GetNamespace().c_str(), c.nameSpace) << c.identifier;
        EXPECT_FALSE(script->IsEditorScript()) << c.identifier;
        Object::Destroy(script);
    }
}

TEST(CodeScript, BindsItsClassOnCreationAndAfterRead)
{
    CodeScript* script = NewScript();
    EXPECT_EQ(script->GetType()->persistentTypeID, 115);
    EXPECT_STREQ(script->GetType()->className, "CodeScript");
    EXPECT_EQ(script->GetType()->base, TypeOf<TextAsset>());
    EXPECT_TRUE(script->GetClassQueryFlag());
    EXPECT_EQ(GetCodeScriptClassOfObject(script), nullptr);
    EXPECT_EQ(GetCodeScriptClassOfObject(nullptr), nullptr);

    script->Init(EngineString("source"), "Sailor", "CacheTest", kTestAssembly, false);
    EXPECT_STREQ(script->GetScript().c_str(), "source");
    EXPECT_STREQ(script->GetScriptClassName().c_str(), "Sailor"); // what a text asset answers too
    EXPECT_STREQ(static_cast<TextAsset*>(script)->GetScriptClassName().c_str(), "Sailor");
    EXPECT_STREQ(script->GetFullName().c_str(), "CacheTest.Sailor");
    EXPECT_EQ(TestCodeManager().GetScripts().count(PPtr<CodeScript>(script)), 1u);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeNotInitialized);

    // A load on a loading thread has bound the class right after the read (mode bit 2).
    script->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeNotInitialized);
    script->AfterDataRead();
    EXPECT_EQ(script->GetScriptType(), kScriptTypeBehaviour);
    EXPECT_EQ(GetCodeScriptClassOfObject(script), CacheTest::Sailor::Class());

    // Renamed to a class that does not exist, then to none.
    script->Init(EngineString(), "Ghost", "", kTestAssembly, false);
    EXPECT_STREQ(script->GetFullName().c_str(), "Ghost");
    script->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeClassNotFound);
    EXPECT_EQ(GetCodeScriptClassOfObject(script), nullptr);
    script->Init(EngineString(), "", "", "", false);
    script->RebindClass();
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMissing);
    Object::Destroy(script);
}

TEST(CodeScript, CreateForClassMakesABoundRunTimeScript)
{
    EXPECT_EQ(CreateCodeScriptForClass(nullptr), nullptr);
    CodeScript* script = CreateCodeScriptForClass(CacheTest::Ledger::Class());
    ASSERT_NE(script, nullptr);
    EXPECT_LT(script->GetInstanceID(), 0);
    EXPECT_EQ(Object::IDToPointer(script->GetInstanceID()), script);
    EXPECT_STREQ(script->GetScriptClassName().c_str(), "Ledger");
    EXPECT_STREQ(script->GetNamespace().c_str(), "CacheTest");
    EXPECT_STREQ(script->GetAssemblyName().c_str(), kTestAssembly);
    EXPECT_FALSE(script->IsEditorScript());
    EXPECT_TRUE(script->GetScript().empty());
    EXPECT_EQ(script->GetScriptType(), kScriptTypeScriptableObject);
    EXPECT_EQ(GetCodeScriptClassOfObject(script), CacheTest::Ledger::Class());
    EXPECT_EQ(TestCodeManager().GetScripts().count(PPtr<CodeScript>(script)), 1u);
    Object::Destroy(script);
}

TEST(CodeScript, SearchesOverScriptListsSkipWhatDoesNotResolve)
{
    CodeScript* ledger = CreateCodeScriptForClass(CacheTest::Ledger::Class());
    CodeScript* sailor = CreateCodeScriptForClass(CacheTest::Sailor::Class());
    TextAsset* text =
        static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    const int32_t ids[] = {0, -999998, text->GetInstanceID(), ledger->GetInstanceID(), sailor->GetInstanceID()};

    EXPECT_EQ(FindObjectWithScriptClass(ids, 5, CacheTest::Sailor::Class()), sailor);
    EXPECT_EQ(FindObjectWithScriptClass(ids, 5, CacheTest::Ledger::Class()), ledger);
    EXPECT_EQ(FindObjectWithScriptClass(ids, 5, CacheTest::Loose::Class()), nullptr);
    EXPECT_EQ(FindObjectWithScriptClass(ids, 4, CacheTest::Sailor::Class()), nullptr);
    EXPECT_EQ(CodeScriptCache::FindByClassName(ids, 5, "Sailor"), sailor);
    EXPECT_EQ(CodeScriptCache::FindByClassName(ids, 5, "Ledger"), ledger);
    EXPECT_EQ(CodeScriptCache::FindByClassName(ids, 5, "Sail"), nullptr);
    EXPECT_EQ(CodeScriptCache::FindByClassName(ids, 5, nullptr), nullptr);

    // Wrappers for script-field reading, with and without the persistent manager's read mode.
    for (uint32_t flags : {0u, 0x800000u})
    {
        EXPECT_EQ(InstanceIDToScriptingObject(0, flags), nullptr) << flags;
        ScriptingObjectPtr wrapper = InstanceIDToScriptingObject(text->GetInstanceID(), flags);
        ASSERT_NE(wrapper, nullptr) << flags;
        EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), text) << flags;
        EXPECT_EQ(InstanceIDToScriptingObject(-999998, flags), nullptr) << flags;
    }
    Object::Destroy(text);
    Object::Destroy(sailor);
    Object::Destroy(ledger);
}
