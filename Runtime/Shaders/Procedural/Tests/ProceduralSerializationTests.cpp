#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeTreeIterator.h"
#include "Runtime/Shaders/Procedural/Tests/ProceduralTestSupport.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Renames the first field of the root with that name; the root's version becomes `version` when
// it is not 0.
void RenameField(TypeTree& tree, const char* from, const char* to)
{
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.GetNode(i);
        if (node.m_Level == 1 && std::strcmp(tree.GetString(node.m_NameStrOffset), from) == 0)
        {
            tree.SetName(TypeTreeIterator(&tree, i), to);
            return;
        }
    }
    ADD_FAILURE() << "no field " << from;
}

void SetRootVersion(TypeTree& tree, int16_t version)
{
    tree.GetNode(TypeTreeIterator(&tree, 0)).m_Version = version;
}

StoredBytes& MaterialPrefix(StoredBytes& g, const char* name)
{
    g.Str(name).Ref(0, 0).Str("").U32(5).I32(-1);
    g.I32(0).I32(0).I32(0).I32(0);
    return g;
}

SubstanceInput MakeInput()
{
    SubstanceInput input;
    input.name = "rust";
    input.label = "Rust";
    input.group = "Paint";
    input.visibleIf = "input.paint == 1";
    input.type = 0;
    input.value.scalar[0] = 0.25f;
    input.internalType = 0;
    input.internalIndex = 3;
    input.internalIdentifier = 0x10002;
    input.componentLabels = {"R"};
    input.minimum = 0.0f;
    input.maximum = 1.0f;
    input.step = 0.5f;
    input.flags = 0x14;
    input.alteredTexturesUID = {3, 5, 9};
    input.enumValues = {{1, "one"}};
    return input;
}

StoredBytes& InputBytes(StoredBytes& g)
{
    g.Str("rust").Str("Rust").Str("Paint").Str("input.paint == 1").I32(0);
    g.F32(0.25f).F32(0).F32(0).F32(0).Ref(0, 0);
    g.I32(0).U32(3).U32(0x10002);
    g.I32(1).Str("R");
    g.F32(0).F32(1).F32(0.5f).U32(0x14);
    g.I32(3).U32(3).U32(5).U32(9);
    g.I32(1).I32(1).Str("one");
    return g;
}
} // namespace

using ProceduralSerializationTest = ProceduralTest;

TEST_F(ProceduralSerializationTest, AMaterialWritesItsGoldenBytesAndReadsThemInBothOrders)
{
    ProceduralMaterial* material = NewObject<ProceduralMaterial>();
    made.push_back(material->GetInstanceID());
    material->SetName("Plates");
    material->SetSize(10, 11);
    material->SetGenerateMipmaps(false);
    material->SetFlags(0x20000 | 0x1000 | 0x1);
    material->SetLoadingBehavior(4);
    material->GetInputs().push_back(MakeInput());
    material->SetAnimationUpdateRate(50);
    Hash128 hash;
    hash.u64[0] = 0x0807060504030201ull;
    hash.u64[1] = 0x100F0E0D0C0B0A09ull;
    material->SetHash(hash);

    StoredBytes g(false);
    MaterialPrefix(g, "Plates").I32(10).I32(11).Bool(false).Align();
    g.I32(0).U32(0x21001).I32(4).Ref(0, 0);
    g.I32(1);
    InputBytes(g);
    g.Str("").I32(50);
    for (int i = 1; i <= 16; ++i)
        g.U8(uint8_t(i));
    EXPECT_EQ(FirstDifference(WriteBytes(*material), g.bytes), -1);
    // The written value keeps the runtime bit; the object loses it; the empty prototype name
    // became the object's name once written.
    EXPECT_EQ(material->GetFlags(), 0x1001u);
    EXPECT_EQ(material->GetPrototypeName(), "Plates");

    for (bool bigEndian : {false, true})
    {
        StoredBytes s(bigEndian);
        MaterialPrefix(s, "Plates").I32(10).I32(11).Bool(false).Align();
        s.I32(0).U32(0x21001).I32(4).Ref(0, 0);
        s.I32(1);
        InputBytes(s);
        s.Str("").I32(50);
        for (int i = 1; i <= 16; ++i)
            s.U8(uint8_t(i));
        ProceduralMaterial* read = NewObject<ProceduralMaterial>();
        made.push_back(read->GetInstanceID());
        ASSERT_TRUE(ReadBytes(*read, s.bytes, bigEndian)) << bigEndian;
        EXPECT_EQ(read->GetWidth(), 10);
        EXPECT_EQ(read->GetHeight(), 11);
        EXPECT_FALSE(read->GetGenerateMipmaps());
        EXPECT_EQ(read->GetFlags(), 0x1000u);
        EXPECT_EQ(read->GetLoadingBehavior(), 4);
        EXPECT_EQ(read->GetAnimationUpdateRate(), 50);
        // The stored name came first: the empty prototype name falls back to it.
        EXPECT_EQ(read->GetPrototypeName(), "Plates");
        EXPECT_EQ(std::memcmp(read->GetHash().u64, hash.u64, 16), 0);
        ASSERT_EQ(read->GetInputs().size(), 1u);
        const SubstanceInput& input = read->GetInputs()[0];
        EXPECT_EQ(input.visibleIf, "input.paint == 1");
        EXPECT_EQ(input.flags, 0x18u);
        EXPECT_EQ(input.alteredTexturesUID, (std::set<uint32_t>{3, 5, 9}));
        EXPECT_EQ(input.enumValues.size(), 1u);
        EXPECT_EQ(input.enumValues[0].text, "one");
        EXPECT_FLOAT_EQ(input.step, 0.5f);
    }
}

TEST_F(ProceduralSerializationTest, InputFlagsAndAlteredSetsAreFixedOnRead)
{
    struct Case
    {
        uint32_t stored;
        uint32_t read;
    };
    for (const Case& c : {Case{0x14, 0x18}, Case{0x00, 0x08}, Case{0x0C, 0x08}, Case{0x13, 0x1B}})
    {
        StoredBytes g(false);
        MaterialPrefix(g, "").I32(9).I32(9).Bool(true).Align();
        g.I32(0).U32(0).I32(1).Ref(0, 0);
        g.I32(1);
        g.Str("a").Str("").Str("").Str("").I32(1).F32(0).F32(0).F32(0).F32(0).Ref(0, 0);
        g.I32(0).U32(0).U32(0).I32(0).F32(0).F32(1).F32(0).U32(c.stored);
        g.I32(4).U32(5).U32(3).U32(3).U32(9);
        g.I32(0);
        g.Str("p").I32(42);
        for (int i = 0; i < 16; ++i)
            g.U8(0);
        ProceduralMaterial* read = NewObject<ProceduralMaterial>();
        made.push_back(read->GetInstanceID());
        ASSERT_TRUE(ReadBytes(*read, g.bytes, false));
        ASSERT_EQ(read->GetInputs().size(), 1u);
        EXPECT_EQ(read->GetInputs()[0].flags, c.read) << c.stored;
        EXPECT_EQ(read->GetInputs()[0].alteredTexturesUID, (std::set<uint32_t>{3, 5, 9}));
    }
}

TEST_F(ProceduralSerializationTest, ReadingFewerInputsLeavesExactlyThoseAndAHugeCountReadsNone)
{
    ProceduralMaterial* material = NewObject<ProceduralMaterial>();
    made.push_back(material->GetInstanceID());
    material->GetInputs().push_back(MakeInput());
    material->GetInputs().push_back(MakeInput());
    const std::vector<uint8_t> two = WriteBytes(*material);
    ProceduralMaterial* read = NewObject<ProceduralMaterial>();
    made.push_back(read->GetInstanceID());
    for (int i = 0; i < 5; ++i)
        read->GetInputs().push_back(SubstanceInput());
    ASSERT_TRUE(ReadBytes(*read, two, false));
    EXPECT_EQ(read->GetInputs().size(), 2u);
    EXPECT_EQ(read->GetInputs()[1].name, "rust");

    // A count far beyond the bytes left is refused rather than allocated.
    StoredBytes g(false);
    MaterialPrefix(g, "").I32(9).I32(9).Bool(true).Align();
    g.I32(0).U32(0).I32(1).Ref(0, 0);
    g.I32(0x7FFFFFF0);
    ProceduralMaterial* damaged = NewObject<ProceduralMaterial>();
    made.push_back(damaged->GetInstanceID());
    EXPECT_FALSE(ReadBytes(*damaged, g.bytes, false));
    EXPECT_TRUE(damaged->GetInputs().empty());
    const DamagedReads reads = ReadDamagedRecords(TypeOf<ProceduralMaterial>(), two, TreeOf(*material));
    EXPECT_EQ(reads.binaryRefused, reads.binaryReads);
}

TEST_F(ProceduralSerializationTest, TypeTreeReadsOfOlderLayouts)
{
    ProceduralMaterial* source = NewObject<ProceduralMaterial>();
    made.push_back(source->GetInstanceID());
    source->SetSize(10, 12);
    source->SetGenerateMipmaps(false);
    source->SetFlags(0x1);
    source->SetLoadingBehavior(3);
    const std::vector<uint8_t> bytes = WriteBytes(*source);
    const TypeTree current = TreeOf(*source);
    struct Case
    {
        const char* name;
        int16_t version;
        std::vector<std::pair<const char*, const char*>> renames;
        int32_t width, height;
        bool mipmaps;
        int32_t behavior;
    };
    const Case cases[] = {
        {"legacy size", 2, {{"m_Width", "m_MaximumSize"}, {"m_Height", "m_Unused"}}, 10, 10, false, 3},
        {"legacy without size", 2, {{"m_Width", "m_Other"}, {"m_Height", "m_Unused"}}, 9, 9, false, 3},
        {"current with size only", 6, {{"m_Width", "m_MaximumSize"}, {"m_Height", "m_Unused"}}, 9, 9, false, 3},
        {"no mip-map field", 6, {{"m_GenerateMipmaps", "m_Other"}}, 10, 12, true, 3},
        {"no loading behaviour", 6, {{"m_LoadingBehavior", "m_Other"}}, 10, 12, false, 1},
        {"current", 6, {}, 10, 12, false, 3},
    };
    for (const Case& c : cases)
    {
        TypeTree tree = current;
        SetRootVersion(tree, c.version);
        for (const auto& rename : c.renames)
            RenameField(tree, rename.first, rename.second);
        ProceduralMaterial* read = NewObject<ProceduralMaterial>();
        made.push_back(read->GetInstanceID());
        ASSERT_TRUE(ReadThroughTree(*read, tree, bytes)) << c.name;
        EXPECT_EQ(read->GetWidth(), c.width) << c.name;
        EXPECT_EQ(read->GetHeight(), c.height) << c.name;
        EXPECT_EQ(read->GetGenerateMipmaps(), c.mipmaps) << c.name;
        EXPECT_EQ(read->GetLoadingBehavior(), c.behavior) << c.name;
        EXPECT_EQ(read->GetFlags() & 1u, 0u) << c.name;
    }
}

TEST_F(ProceduralSerializationTest, TheMaterialTreeDoesNotDependOnItsInputs)
{
    ProceduralMaterial* empty = NewObject<ProceduralMaterial>();
    ProceduralMaterial* full = NewObject<ProceduralMaterial>();
    made.push_back(empty->GetInstanceID());
    made.push_back(full->GetInstanceID());
    full->GetInputs().push_back(MakeInput());
    const TypeTree a = TreeOf(*empty), b = TreeOf(*full);
    ASSERT_EQ(a.GetNodeCount(), b.GetNodeCount());
    for (uint32_t i = 0; i < a.GetNodeCount(); ++i)
        EXPECT_STREQ(a.GetString(a.GetNode(i).m_NameStrOffset), b.GetString(b.GetNode(i).m_NameStrOffset));
}

TEST_F(ProceduralSerializationTest, ATextureWritesItsGoldenBytesAndClampsItsFormat)
{
    ProceduralTexture* texture = NewObject<ProceduralTexture>();
    made.push_back(texture->GetInstanceID());
    texture->SetName("rust");
    SubstanceTextureOutput& block = texture->GetOutputBlock();
    block.textureUID = 0x0102030405060708ull;
    block.type = 2;
    block.alphaSource = 6;
    block.alphaSourceUID = 0x1111222233334444ull;
    block.alphaSourceIsGrayscale = false;
    block.alphaSourceIsInverted = true;
    block.mipmaps = 1;
    block.format = 7;
    texture->SetBakedData(TextureParameters{1, 1, 1, 4}, {1, 2, 3, 4, 5});
    const GLTextureSettings& settings = texture->GetSettings();
    auto golden = [&](bool bigEndian, int32_t format) {
        StoredBytes g(bigEndian);
        g.Str("rust").Ref(0, 0).I64(0x0102030405060708ll).I32(2).I32(6).I64(0x1111222233334444ll);
        g.Bool(false).Bool(true).Align().I32(1).I32(format);
        g.I32(settings.m_FilterMode).I32(settings.m_Aniso).F32(settings.m_MipBias).I32(settings.m_WrapMode);
        g.I32(5).U8(1).U8(2).U8(3).U8(4).U8(5).Align();
        g.I32(1).I32(1).I32(1).I32(4);
        g.I32(0).I32(0).I32(0).I32(62);
        g.I32(texture->GetUsageMode()).I32(texture->GetStoredColorSpace());
        return g.bytes;
    };
    EXPECT_EQ(FirstDifference(WriteBytes(*texture), golden(false, 7)), -1);
    EXPECT_EQ(block.format, 0);
    for (bool bigEndian : {false, true})
        for (int32_t format : {7, -1, 3})
        {
            ProceduralTexture* read = NewObject<ProceduralTexture>();
            made.push_back(read->GetInstanceID());
            ASSERT_TRUE(ReadBytes(*read, golden(bigEndian, format), bigEndian));
            EXPECT_EQ(read->GetOutputBlock().format, format == 3 ? 3 : 0);
            EXPECT_EQ(read->GetOutputBlock().textureUID, 0x0102030405060708ull) << bigEndian;
            EXPECT_EQ(read->GetOutputBlock().StoredID(), 0x01020304u);
            EXPECT_TRUE(read->GetOutputBlock().alphaSourceIsInverted);
            EXPECT_EQ(read->GetBakedData().size(), 5u);
            EXPECT_EQ(read->GetBakedParameters(), (TextureParameters{1, 1, 1, 4}));
        }
}

TEST_F(ProceduralSerializationTest, TheReferenceWalkVisitsTexturesPackageAndImageInputs)
{
    ProceduralMaterial* material = NewObject<ProceduralMaterial>();
    made.push_back(material->GetInstanceID());
    ProceduralTexture* texture = NewObject<ProceduralTexture>();
    made.push_back(texture->GetInstanceID());
    material->GetTextures().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
    SubstanceInput input;
    input.value.texture = PPtr<Texture2D>(texture->GetInstanceID());
    material->GetInputs().push_back(input);
    RemapReferences(*material);
    EXPECT_EQ(material->GetTextures()[0].GetInstanceID(), texture->GetInstanceID());
    EXPECT_EQ(material->GetInputs()[0].value.texture.GetInstanceID(), texture->GetInstanceID());
    EXPECT_EQ(material->GetPrototypeName(), "");
    texture->GetOutputBlock().format = 9;
    RemapReferences(*texture);
    EXPECT_EQ(texture->GetOutputBlock().format, 0);
}

namespace
{
// A temporary folder of serialized files with a path-name persistent manager over it, as the
// player loads asset files.
class LoadedFiles
{
public:
    LoadedFiles()
    {
        CreateAsyncReadManager();
        folder = std::filesystem::temp_directory_path() / ("quellin-procedural-damaged-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        manager = std::make_unique<PathNamePersistentManager>();
        SetPersistentManager(manager.get());
    }
    ~LoadedFiles()
    {
        for (int32_t id : loaded)
            if (Object* object = Object::IDToPointer(id))
                Object::Destroy(object);
        SetPersistentManager(nullptr);
        manager.reset();
        DestroyAsyncReadManager();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    // Writes `bytes` as the only object (local identifier 2) of a file, then loads it.
    Object* WriteAndLoad(const char* name, const RTTI* type, const std::vector<uint8_t>& bytes)
    {
        const std::string path = (folder / name).string();
        SerializedFileWriter writer;
        writer.AddRawObject(2, type->persistentTypeID, bytes.data(), bytes.size());
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        const int32_t id = manager->InstanceIDForPathAndLocalID(path.c_str(), 2);
        loaded.push_back(id);
        return manager->LoadObject(id);
    }

    std::filesystem::path folder;
    std::unique_ptr<PathNamePersistentManager> manager;
    std::vector<int32_t> loaded;
};

// The record of `full` with the count of the container that `empty` lacks replaced by `count`:
// the two writes differ first at that count's low byte.
std::vector<uint8_t> WithCount(Object& empty, Object& full, uint32_t count)
{
    const std::vector<uint8_t> a = WriteBytes(empty), b = WriteBytes(full);
    const long at = FirstDifference(a, b);
    std::vector<uint8_t> bytes = b;
    if (at < 0 || size_t(at) + 4 > bytes.size())
    {
        ADD_FAILURE() << "no count to damage";
        return bytes;
    }
    for (int i = 0; i < 4; ++i)
        bytes[size_t(at) + size_t(i)] = uint8_t(count >> (8 * i));
    return bytes;
}
} // namespace

// A damaged record of each procedural class, in an asset file: a count larger than the bytes
// left or data cut short. The object is left out of the load (a reference to it resolves to
// nothing) and exactly one error names it; the reader's reports name the corrupted file.
TEST_F(ProceduralSerializationTest, ADamagedRecordOfEachClassLoadsEmptyWithOneErrorNamingIt)
{
    ProceduralMaterial* emptyMaterial = NewObject<ProceduralMaterial>();
    ProceduralMaterial* material = NewObject<ProceduralMaterial>();
    ProceduralTexture* emptyTexture = NewObject<ProceduralTexture>();
    ProceduralTexture* texture = NewObject<ProceduralTexture>();
    SubstanceArchive* emptyArchive = NewObject<SubstanceArchive>();
    SubstanceArchive* archive = NewObject<SubstanceArchive>();
    for (Object* object :
         std::initializer_list<Object*>{emptyMaterial, material, emptyTexture, texture, emptyArchive, archive})
        made.push_back(object->GetInstanceID());
    material->GetInputs().push_back(MakeInput());
    material->GetInputs().push_back(MakeInput());
    texture->SetBakedData(TextureParameters{2, 2, 1, 4}, std::vector<uint8_t>(16, 7));
    const std::vector<uint8_t> assembly(40, 3);
    archive->SetAssembly(assembly.data(), assembly.size());

    struct Case
    {
        const char* label;
        const RTTI* type;
        std::vector<uint8_t> bytes;
    };
    auto cut = [](std::vector<uint8_t> bytes, size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    const std::vector<uint8_t> materialBytes = WriteBytes(*material), textureBytes = WriteBytes(*texture),
                               archiveBytes = WriteBytes(*archive);
    const Case cases[] = {
        {"material, input count past the end", TypeOf<ProceduralMaterial>(),
         WithCount(*emptyMaterial, *material, 0x7FFFFFF0u)},
        {"material, three inputs where two are stored", TypeOf<ProceduralMaterial>(),
         WithCount(*emptyMaterial, *material, 3)},
        {"material, cut inside an input", TypeOf<ProceduralMaterial>(), cut(materialBytes, materialBytes.size() - 60)},
        {"texture, baked byte count past the end", TypeOf<ProceduralTexture>(),
         WithCount(*emptyTexture, *texture, 0x40000000u)},
        {"texture, cut inside its parameters", TypeOf<ProceduralTexture>(),
         cut(textureBytes, textureBytes.size() - 10)},
        {"archive, assembly byte count past the end", TypeOf<SubstanceArchive>(),
         WithCount(*emptyArchive, *archive, 41)},
        {"archive, cut inside its assembly", TypeOf<SubstanceArchive>(), cut(archiveBytes, archiveBytes.size() - 20)},
    };
    LoadedFiles files;
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string name = "damaged" + std::to_string(index++) + ".assets";
        LogRecorder log;
        EXPECT_EQ(files.WriteAndLoad(name.c_str(), c.type, c.bytes), nullptr);
        // One error names the object (its class, file and local identifier); the reader's
        // reports name the file.
        EXPECT_EQ(log.Count(kLogTypeError, "local identifier 2"), 1u);
        EXPECT_EQ(log.Count(kLogTypeError, std::string("The ") + c.type->className + " of '" +
                                               (files.folder / name).string() +
                                               "' (local identifier 2) could not be read; it is left out."),
                  1u);
        EXPECT_GE(log.Count(kLogTypeError, "is corrupted!"), 1u);
    }
    // The intact records of the same file layout load.
    EXPECT_NE(files.WriteAndLoad("intact-material.assets", TypeOf<ProceduralMaterial>(), materialBytes), nullptr);
    EXPECT_NE(files.WriteAndLoad("intact-texture.assets", TypeOf<ProceduralTexture>(), textureBytes), nullptr);
    EXPECT_NE(files.WriteAndLoad("intact-archive.assets", TypeOf<SubstanceArchive>(), archiveBytes), nullptr);

    // Read directly, every truncation of each record is refused and no flipped byte does harm.
    for (Object* sample : std::initializer_list<Object*>{material, texture, archive})
    {
        SCOPED_TRACE(sample->GetType()->className);
        const std::vector<uint8_t> bytes = WriteBytes(*sample);
        const DamagedReads reads = ReadDamagedRecords(sample->GetType(), bytes, TreeOf(*sample));
        EXPECT_EQ(reads.binaryRefused, reads.binaryReads);
        EXPECT_GE(reads.treeRefused + 3, reads.treeReads);
    }
}
