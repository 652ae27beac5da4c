// make_fuzz_corpus: writes the seed inputs of the fuzz targets that read binary data, made with
// the writers of those formats, so that no seed file needs to be kept in the repository:
//
//     make_fuzz_corpus build-fuzz/Tools/Fuzz/Corpus
//         fuzz_serializedfile/   serialized files of every format version the writer knows, in
//                                both byte orders, with and without type trees, holding named
//                                objects, script behaviours, legacy classes, script types and
//                                external references, some with layouts the running class lacks;
//                                the settings managers and a bundle manifest, and the loading
//                                records (preload data, resource manager)
//         fuzz_typetree_blob/    FuzzRecord's stored tree in the blob form and the legacy forms,
//                                both byte orders, followed by the record's bytes; also older
//                                layouts and an array claiming more elements than its bytes
//         fuzz_png_decode/       RGB and RGBA PNGs from WritePNG, behind each format byte
//         fuzz_jpeg_decode/      baseline and progressive JPEGs from libjpeg's compressor
//         fuzz_texture_decompression/  ETC, EAC, PVRTC and ASTC block data of small images
//         fuzz_archive/          archives of the current form: stored, LZ4, LZ4HC and LZMA
//                                chunks, a streamed LZMA block, the block information at the end
//
// The same build always writes the same files. Exit status 1 when a file cannot be written; "-h"
// or "--help" prints the usage.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Assets/Loading/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Kits/Multiplayer/Protocol.h"
#include "Tools/Fuzz/MatchMessageSeeds.h"
#include "Tools/Fuzz/RoomServerSeeds.h"
#include "Kits/SystemShell/AVFoundation/MovieFile.h"
#include "Tools/Fuzz/FuzzClasses.h"
#include "Tools/NavMeshBaker/NavMeshBaker.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/StoredBytes.h"
#include "Tools/SerializedFileWriter/TypeTreeWriter.h"

namespace
{
constexpr uint32_t kFileFlags = kReadWriteFromSerializedFile | kSerializedFileReaderOptions;

bool s_Failed = false;

void WriteSeed(const std::filesystem::path& directory, const std::string& name, uint8_t lead,
               const dynamic_array<uint8_t>& bytes)
{
    const std::filesystem::path path = directory / name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr;
    if (ok)
    {
        ok = std::fwrite(&lead, 1, 1, file) == 1 &&
             (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
        ok = std::fclose(file) == 0 && ok;
    }
    if (!ok)
    {
        std::fprintf(stderr, "make_fuzz_corpus: cannot write %s\n", path.c_str());
        s_Failed = true;
    }
}

void AddString(TypeTree& tree, const TypeTreeIterator& parent, const char* name)
{
    const TypeTreeIterator text = AddStoredNode(tree, parent, name, "string", -1, kAlignBytesFlag);
    const TypeTreeIterator array = AddStoredNode(tree, text, "Array", "Array", -1, 0, true);
    AddStoredNode(tree, array, "size", "int", 4);
    AddStoredNode(tree, array, "data", "char", 1);
}

// Rows of cells that take no bytes: an unknown field whose element counts claim more than its
// bytes hold.
void AddGrid(TypeTree& tree, const TypeTreeIterator& parent)
{
    const TypeTreeIterator grid = AddStoredNode(tree, parent, "m_Grid", "vector", -1);
    const TypeTreeIterator rows = AddStoredNode(tree, grid, "Array", "Array", -1, 0, true);
    AddStoredNode(tree, rows, "size", "int", 4);
    const TypeTreeIterator row = AddStoredNode(tree, rows, "data", "vector", -1);
    const TypeTreeIterator cells = AddStoredNode(tree, row, "Array", "Array", -1, 0, true);
    AddStoredNode(tree, cells, "size", "int", 4);
    AddStoredNode(tree, cells, "data", "Cell", -1);
}

// ---- Serialized files ---------------------------------------------------------------------------

// A script behaviour (class 114) as old files store it: the script reference lies in its data.
void AddScriptBehaviour(SerializedFileWriter& writer, int version, bool bigEndian, int16_t scriptTypeIndex)
{
    const bool wideIDs = version >= 14;
    TypeTree tree;
    tree.SetName(tree.Root(), "Base");
    tree.SetTypeName(tree.Root(), "CodeBehaviour");
    const char* idType = wideIDs ? "SInt64" : "int";
    const int32_t idSize = wideIDs ? 8 : 4;
    for (const char* field : {"m_GameObject", "m_Script"})
    {
        const TypeTreeIterator pointer = AddStoredNode(tree, tree.Root(), field, "PPtr<$Object>", 4 + idSize);
        AddStoredNode(tree, pointer, "m_FileID", "int", 4);
        AddStoredNode(tree, pointer, "m_PathID", idType, idSize);
        if (field[2] == 'G')
            AddStoredNode(tree, tree.Root(), "m_Enabled", "UInt8", 1, kAlignBytesFlag);
    }
    StoredBytes bytes(bigEndian);
    bytes.I32(0);
    wideIDs ? bytes.I64(0) : bytes.I32(0);
    bytes.U8(1);
    bytes.Align();
    bytes.I32(1);
    wideIDs ? bytes.I64(12000) : bytes.I32(12000);
    writer.AddRawObject(0, 114, bytes.bytes.data(), bytes.bytes.size(), &tree, scriptTypeIndex);
}

// A named object whose stored layout the running class lacks: unknown rows before its name.
void AddNamedObjectWithGrid(SerializedFileWriter& writer, bool bigEndian)
{
    TypeTree tree;
    tree.SetName(tree.Root(), "Base");
    tree.SetTypeName(tree.Root(), "FuzzNamedObject");
    AddGrid(tree, tree.Root());
    AddString(tree, tree.Root(), "m_Name");
    StoredBytes bytes(bigEndian);
    bytes.I32(3);
    for (int32_t cells : {5, 1, 0})
        bytes.I32(cells);
    bytes.Str("gridded");
    writer.AddRawObject(0, 360, bytes.bytes.data(), bytes.bytes.size(), &tree);
}

void WriteSerializedFiles(const std::filesystem::path& directory)
{
    Object* first = Object::Produce(TypeOf<FuzzNamedObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    Object* second = Object::Produce(TypeOf<FuzzNamedObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    static_cast<NamedObject*>(first)->SetName("Hull");
    static_cast<NamedObject*>(second)->SetName("A name long enough to leave the inline storage behind");
    TypeTree namedTree;
    GenerateTypeTree(*first, namedTree, kFileFlags);

    for (int version = 8; version <= 17; ++version)
        for (bool bigEndian : {false, true})
            for (bool trees : {true, false})
            {
                if (!trees && version < 13)
                    continue;
                SerializedFileWriter::Settings settings;
                settings.formatVersion = version;
                settings.bigEndian = bigEndian;
                settings.typeTrees = trees;
                SerializedFileWriter writer(settings);
                for (Object* object : {first, second})
                {
                    dynamic_array<uint8_t> bytes(kMemTempAlloc);
                    WriteObjectToMemory(*object, bytes, kFileFlags);
                    if (bigEndian)
                        SwapToBigEndian(namedTree, bytes);
                    writer.AddRawObject(0, 360, bytes.data(), bytes.size(), trees ? &namedTree : nullptr);
                }
                int16_t script = -1;
                if (version >= 11)
                {
                    // The built-in terrain script of the default resources: the behaviour becomes a terrain.
                    writer.AddExternal("library/quellin default resources", GUID{{0, 0, 14, 0}}, 0);
                    script = writer.AddScriptType(1, 12000);
                }
                if (trees)
                {
                    AddScriptBehaviour(writer, version, bigEndian, script);
                    if (version >= 16)
                        AddNamedObjectWithGrid(writer, bigEndian);
                }
                // A legacy audio class, remapped when read.
                const uint8_t legacy[8] = {1, 0, 0, 0, 2, 0, 0, 0};
                TypeTree legacyTree;
                legacyTree.SetName(legacyTree.Root(), "Base");
                legacyTree.SetTypeName(legacyTree.Root(), "AudioMixerLegacy");
                AddStoredNode(legacyTree, legacyTree.Root(), "m_A", "int", 4);
                AddStoredNode(legacyTree, legacyTree.Root(), "m_B", "int", 4);
                writer.AddRawObject(0, 241, legacy, sizeof(legacy), trees ? &legacyTree : nullptr);

                dynamic_array<uint8_t> file(kMemTempAlloc);
                if (!writer.Write(file))
                {
                    s_Failed = true;
                    continue;
                }
                const std::string name =
                    "v" + std::to_string(version) + (bigEndian ? "-be" : "-le") + (trees ? "-trees" : "-plain");
                WriteSeed(directory, name, 0, file);
                if (version == 17 && !bigEndian)
                    WriteSeed(directory, name + "-builtin", 1, file);
            }
    Object::Destroy(first);
    Object::Destroy(second);
}

// A "globalgamemanagers" of the settings managers (each at its table index + 1) and a bundle's
// manifest, in both byte orders, with and without type trees.
void WriteSettingsFiles(const std::filesystem::path& directory)
{
    auto make = [](const RTTI* type) { return Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault); };
    PlayerSettings* player = static_cast<PlayerSettings*>(make(TypeOf<PlayerSettings>()));
    player->m_ProductName = "Quellin Wars";
    player->m_SplashScreenSettings.m_SplashScreenLogos.resize_initialized(2, SplashScreenLogo());
    BuildSettings* build = static_cast<BuildSettings*>(make(TypeOf<BuildSettings>()));
    build->m_Scenes = {"Assets/Menu.quellin", "Assets/Battle.quellin"};
    build->m_Version = "5.5.0p2";
    build->m_RuntimeClassHashes = {{TypeOf<BuildSettings>(), Hash128()}};
    build->m_ScriptHashes = {{Hash128(), Hash128()}};
    build->m_GraphicsAPIs = {8, 11};
    GraphicsSettings* graphics = static_cast<GraphicsSettings*>(make(TypeOf<GraphicsSettings>()));
    graphics->m_AlwaysIncludedShaders.push_back(ShaderPPtr(0));
    QualitySettings* quality = static_cast<QualitySettings*>(make(TypeOf<QualitySettings>()));
    RuntimeInitializeOnLoadManager* methods =
        static_cast<RuntimeInitializeOnLoadManager*>(make(TypeOf<RuntimeInitializeOnLoadManager>()));
    methods->m_AssemblyNames = {"Game.dll"};
    methods->m_NamespaceNames = {"Game"};
    methods->m_ClassInfos.resize(1);
    methods->m_ClassMethodInfos.resize(2);
    methods->m_BeforeMethodExecutionOrders = {0, 1};
    AssetBundle* bundle = static_cast<AssetBundle*>(make(TypeOf<AssetBundle>()));
    bundle->m_Container.insert({"assets/ui/button.prefab", AssetInfo()});
    bundle->m_Container.insert({"assets/ui/button.prefab", AssetInfo()});
    bundle->m_AssetBundleName = "ui";
    bundle->m_Dependencies = {"core"};

    const std::pair<Object*, int64_t> stored[] = {
        {player, ManagerContext::kPlayerSettings + 1},
        {graphics, ManagerContext::kGraphicsSettings + 1},
        {build, ManagerContext::kBuildSettings + 1},
        {quality, ManagerContext::kQualitySettings + 1},
        {methods, ManagerContext::kRuntimeInitializeOnLoadManager + 1},
        {bundle, 100},
    };
    for (bool bigEndian : {false, true})
        for (bool trees : {true, false})
        {
            SerializedFileWriter::Settings settings;
            settings.bigEndian = bigEndian;
            settings.typeTrees = trees;
            SerializedFileWriter writer(settings);
            for (const auto& entry : stored)
            {
                TypeTree tree;
                GenerateTypeTree(*entry.first, tree, kFileFlags);
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                WriteObjectToMemory(*entry.first, bytes, kFileFlags);
                if (bigEndian)
                    SwapToBigEndian(tree, bytes);
                writer.AddRawObject(entry.second, entry.first->GetType()->persistentTypeID, bytes.data(), bytes.size(),
                                    trees ? &tree : nullptr);
            }
            dynamic_array<uint8_t> file(kMemTempAlloc);
            if (!writer.Write(file))
            {
                s_Failed = true;
                continue;
            }
            WriteSeed(directory,
                      std::string("globalgamemanagers") + (bigEndian ? "-be" : "-le") + (trees ? "-trees" : "-plain"),
                      0, file);
        }
    for (const auto& entry : stored)
        Object::Destroy(entry.first);
}

// The loading records: a PreloadData (class 150) and a ResourceManager (class 147) with their
// lists, the references pointing at the file's own named objects and at an external file.
void WriteLoadingRecords(const std::filesystem::path& directory)
{
    TypeTree preloadTree;
    TypeTree resourcesTree;
    TypeTree namedTree;
    for (auto [classID, tree] :
         {std::pair<int32_t, TypeTree*>{150, &preloadTree}, {147, &resourcesTree}, {360, &namedTree}})
    {
        Object* object = Object::Produce(FuzzReadType(classID), 0, kMemBaseObject, kCreateObjectDefault);
        GenerateTypeTree(*object, *tree, kFileFlags);
        Object::Destroy(object);
    }
    for (bool bigEndian : {false, true})
        for (bool trees : {true, false})
        {
            SerializedFileWriter::Settings settings;
            settings.bigEndian = bigEndian;
            settings.typeTrees = trees;
            SerializedFileWriter writer(settings);
            writer.AddExternal("sharedassets0.assets", GUID(), 0);

            StoredBytes preload(bigEndian);
            preload.Str("preload");
            preload.I32(3);
            for (auto [fileID, pathID] : {std::pair<int32_t, int64_t>{0, 3}, {0, 4}, {1, 7}})
            {
                preload.I32(fileID);
                preload.I64(pathID);
            }
            preload.I32(2);
            preload.Str("bundle");
            preload.Str("");
            writer.AddRawObject(1, 150, preload.bytes.data(), preload.bytes.size(), trees ? &preloadTree : nullptr);

            StoredBytes resources(bigEndian);
            resources.I32(3);
            for (auto [key, pathID] : {std::pair<const char*, int64_t>{"ships/hull", 3}, {"ships", 4}, {"ships", 3}})
            {
                resources.Str(key);
                resources.I32(0);
                resources.I64(pathID);
            }
            resources.I32(2);
            for (auto [asset, dependency] : {std::pair<int64_t, int64_t>{4, 3}, {3, 4}})
            {
                resources.I32(0);
                resources.I64(asset);
                resources.I32(2);
                resources.I32(0);
                resources.I64(dependency);
                resources.I32(1);
                resources.I64(7);
            }
            writer.AddRawObject(2, 147, resources.bytes.data(), resources.bytes.size(),
                                trees ? &resourcesTree : nullptr);

            for (int64_t pathID : {3, 4})
            {
                StoredBytes named(bigEndian);
                named.Str(pathID == 3 ? "hull" : "ships");
                writer.AddRawObject(pathID, 360, named.bytes.data(), named.bytes.size(), trees ? &namedTree : nullptr);
            }

            dynamic_array<uint8_t> file(kMemTempAlloc);
            if (!writer.Write(file))
            {
                s_Failed = true;
                continue;
            }
            WriteSeed(directory, std::string("loading") + (bigEndian ? "-be" : "-le") + (trees ? "-trees" : "-plain"),
                      0, file);
        }
}

// ---- Type-tree blobs ----------------------------------------------------------------------------

// An older FuzzRecord: the name under its old name, the integer narrower, an unknown field.
struct OlderRecord
{
    static const char* GetTypeString() { return "Target"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    int16_t m_Int = -7;
    EngineString m_Label = "old label";
    std::vector<std::vector<int16_t>> m_Unknown = {{1, 2}, {}, {3}};
    std::vector<EngineString> m_Names = {"a", "bc"};
    dynamic_array<Vector3f> m_Points;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Int);
        transfer.Align();
        TRANSFER(m_Label);
        TRANSFER(m_Unknown);
        TRANSFER(m_Names);
        TRANSFER(m_Points);
    }
};

template<class T>
void TreeAndBytes(T& value, TypeTree& tree, dynamic_array<uint8_t>& bytes)
{
    TypeTreeBuildTransfer build(tree, 0);
    build.Transfer(value, "Base");
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write;
    write.SetupWrite(sink, 0, kTargetPlatformInMemory);
    write.Transfer(value, "Base");
    write.CompleteWriting();
}

void WriteBlobSeeds(const std::filesystem::path& directory, const std::string& name, const TypeTree& tree,
                    const dynamic_array<uint8_t>& bytes)
{
    static const int kVersions[4] = {17, 10, 9, 3};
    for (uint8_t mode = 0; mode < 8; ++mode)
    {
        const bool swap = (mode & 4) != 0;
        dynamic_array<uint8_t> input(kMemTempAlloc);
        if (!TypeTreeWriter::Write(tree, input, kVersions[mode & 3], swap))
            continue;
        dynamic_array<uint8_t> data = bytes;
        if (swap)
            SwapToBigEndian(tree, data);
        input.insert(input.end(), data.data(), data.size());
        WriteSeed(directory, name + "-v" + std::to_string(kVersions[mode & 3]) + (swap ? "-swapped" : ""), mode, input);
    }
}

void WriteTypeTreeBlobs(const std::filesystem::path& directory)
{
    FuzzRecord record;
    record.m_Int = 123456;
    record.m_Short = -12;
    record.m_Name = "record";
    record.m_Names = {"first", "", "a third name of some length"};
    record.m_Table = {{"one", 1}, {"two", 2}};
    record.m_Points.push_back(Vector3f(1, 2, 3));
    record.m_Points.push_back(Vector3f(-4, 5.5f, 0));
    record.m_Values = {0.5f, -1.0f, 1e30f};
    record.m_Stream.offset = 64;
    record.m_Stream.size = 128;
    record.m_Stream.path = "archive:/resources";
    record.m_Blob.push_back(0xAB);
    record.m_Blob.push_back(0xCD);

    {
        TypeTree tree;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        TreeAndBytes(record, tree, bytes);
        // As the running class writes it (read in sequence), and with another root version
        // (every field found by name).
        WriteBlobSeeds(directory, "record", tree, bytes);
        TypeTree byName = tree;
        byName.GetNode(byName.Root()).m_Version = 1;
        WriteBlobSeeds(directory, "record-by-name", byName, bytes);
        // The points claim many elements of no stored bytes.
        TypeTree empty = byName;
        const TypeTreeIterator point = empty.Root().FindByPath("m_Points.Array.data");
        if (!point.IsNull())
            empty.GetNode(point).m_ByteSize = 0;
        WriteBlobSeeds(directory, "record-empty-points", empty, bytes);
    }
    {
        OlderRecord older;
        older.m_Points.push_back(Vector3f(7, 8, 9));
        TypeTree tree;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        TreeAndBytes(older, tree, bytes);
        WriteBlobSeeds(directory, "older", tree, bytes);
    }
    {
        // Unknown rows of empty cells before the record's name.
        TypeTree tree;
        tree.SetName(tree.Root(), "Base");
        tree.SetTypeName(tree.Root(), "Target");
        tree.GetNode(tree.Root()).m_Version = 2;
        AddGrid(tree, tree.Root());
        AddString(tree, tree.Root(), "m_Name");
        StoredBytes bytes;
        bytes.I32(4);
        for (int32_t cells : {4, 3, 2, 1})
            bytes.I32(cells);
        bytes.Str("after the grid");
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.insert(stored.end(), bytes.bytes.data(), bytes.bytes.size());
        WriteBlobSeeds(directory, "grid", tree, stored);
    }
}
}

void AppendBytes(void* output, const void* bytes, size_t size)
{
    dynamic_array<uint8_t>& out = *static_cast<dynamic_array<uint8_t>*>(output);
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i)
        out.push_back(in[i]);
}

// A small picture with edges and gradients, rows bottom first, `channels` bytes per pixel.
std::vector<uint8_t> SeedPicture(int width, int height, int channels)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(channels));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)] =
                    uint8_t(c == 3 ? (x < width / 2 ? 255 : 64) : (x * 16 + y * 8 + c * 80) ^ (x > y ? 0x40 : 0));
    return pixels;
}

dynamic_array<uint8_t> EncodeSeedJpeg(int width, int height, bool progressive)
{
    const std::vector<uint8_t> rgb = SeedPicture(width, height, 3);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(info.next_scanline) * size_t(width) * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    dynamic_array<uint8_t> out(kMemTempAlloc);
    AppendBytes(&out, buffer, size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

void WriteImageSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path png = root / "fuzz_png_decode";
    const std::filesystem::path jpeg = root / "fuzz_jpeg_decode";
    const std::filesystem::path blocks = root / "fuzz_texture_decompression";
    std::error_code error;
    for (const std::filesystem::path& directory : {png, jpeg, blocks})
        std::filesystem::create_directories(directory, error);

    for (int channels : {3, 4})
    {
        const std::vector<uint8_t> pixels = SeedPicture(13, 7, channels);
        dynamic_array<uint8_t> file(kMemTempAlloc);
        WritePNG(pixels.data(), 13, 7, 13 * channels, channels == 3 ? kTexFormatRGB24 : kTexFormatRGBA32, &file,
                 &AppendBytes);
        for (uint8_t lead = 0; lead < 8; lead += 3)
            WriteSeed(png, "rgb" + std::to_string(channels * 8) + "-" + std::to_string(lead) + ".png", lead, file);
    }
    WriteSeed(jpeg, "baseline.jpg", 1, EncodeSeedJpeg(24, 16, false));
    WriteSeed(jpeg, "progressive.jpg", 12, EncodeSeedJpeg(17, 9, true));

    // Block data: byte 0 the format, then width - 1, height - 1, destination margins.
    const int32_t formats[] = {kTexFormatETC_RGB4,     kTexFormatETC2_RGB,      kTexFormatETC2_RGBA1,
                               kTexFormatETC2_RGBA8,   kTexFormatPVRTC_RGB2,    kTexFormatPVRTC_RGBA4,
                               kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGBA_6x6, kTexFormatASTC_RGB_12x12};
    for (int32_t format : formats)
    {
        const int32_t width = 16, height = 8;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.push_back(uint8_t(width - 1));
        bytes.push_back(uint8_t(height - 1));
        bytes.push_back(0x21);
        const uint64_t size = GetDecompressionSourceSize(format, width, height);
        for (uint64_t i = 0; i < size; ++i)
            bytes.push_back(uint8_t((i * 73) ^ (i >> 2)));
        WriteSeed(blocks, "format-" + std::to_string(format), uint8_t(format), bytes);
    }
}
namespace
{
void WriteArchives(const std::filesystem::path& folder)
{
    // The archive writer writes through the engine's file system, which the readers' start-up
    // leaves out.
    CreateFileSystem();
    struct Case
    {
        const char* name;
        bool streamed;
        int type;
        bool directoryFirst;
    } cases[] = {{"stored", false, 0, true}, {"lz4", false, 2, true},          {"lz4hc", false, 3, false},
                 {"lzma", false, 1, true},   {"lzma-streamed", true, 1, true}, {"stored-streamed", true, 0, false}};
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>("convoy "[i % 7] + (i % 97 == 0));
    for (const Case& c : cases)
    {
        const std::string path = (folder / c.name).string();
        ArchiveStorageWriter writer;
        const bool ok = writer.Open(path.c_str(), c.directoryFirst) && writer.BeginBlock(c.streamed, c.type, 5, 2048) &&
                        writer.Write(data.data(), data.size()) && writer.AddNode("level0", 4, 0, 3000) &&
                        writer.AddNode("Res/a.resource", 0, 3000, 2000) && writer.Finish(nullptr);
        if (!ok)
        {
            std::fprintf(stderr, "make_fuzz_corpus: %s cannot be written\n", path.c_str());
            s_Failed = true;
        }
    }
}
// Baked navigation tiles (a plane with a blocking box), in either byte order: lead bit 0 marks
// a tile stored in the other order, bit 2 adds the target's well-formed neighbour.
void WriteNavMeshTiles(const std::filesystem::path& folder)
{
    NavMeshBakeInput input;
    input.params = {8.0f, 2.0f, 0.5f, 0.4f, 0.25f};
    input.walkableVerts = {0, 0, 0, 0, 0, 16, 16, 0, 16, 16, 0, 0};
    input.walkableTris = {0, 1, 2, 0, 2, 3};
    const float lo[3] = {5, -1, 5}, hi[3] = {7, 3, 11};
    for (int k = 0; k < 8; ++k)
        input.blockingVerts.insert(input.blockingVerts.end(),
                                   {(k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]});
    input.blockingTris = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                          2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    NavMeshBakeResult result;
    if (!BakeNavMesh(input, result))
    {
        std::fprintf(stderr, "make_fuzz_corpus: navigation bake failed: %s\n", result.error.c_str());
        s_Failed = true;
        return;
    }
    for (const NavMeshBakedTile& tile : result.tiles)
    {
        const std::string name = "tile-" + std::to_string(tile.x) + "-" + std::to_string(tile.y);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(tile.data.data(), tile.data.data() + tile.data.size());
        WriteSeed(folder, name, 4, bytes);
        std::vector<unsigned char> foreign = tile.data;
        if (dtNavMeshDataSwapEndian(foreign.data(), int(foreign.size())) && dtNavMeshHeaderSwapEndian(foreign.data()))
        {
            bytes.assign(foreign.data(), foreign.data() + foreign.size());
            WriteSeed(folder, name + "-swapped", 5, bytes);
        }
    }
}
// Stored meshes: a skinned quad with colours and uvs, plain and at each compression setting; lead
// bit 0 marks the swapped byte order (written for the plain form only by the read's own kind).
// A material with keywords, tags, a custom queue and one entry of each saved kind; a
// ScriptMapper naming one shader, with and without its preload flag.
void WriteMaterialSeeds(const std::filesystem::path& folder)
{
    Material* material =
        static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    material->SetCustomRenderQueue(2450);
    material->SetOverrideTag("RenderType", "Opaque");
    material->EnableKeyword("_EMISSION");
    QuellinPropertySheet& saved = material->GetSavedProperties();
    saved.m_Floats[FastPropertyName("_Glossiness")] = 0.5f;
    saved.m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1, 0.5f, 0.25f, 1);
    saved.m_TexEnvs[FastPropertyName("_MainTex")].m_Scale = Vector2f(2, 2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToMemory(*material, bytes, 0);
    WriteSeed(folder, "material", 0, bytes);
    Object::Destroy(material);

    ScriptMapper* mapper =
        static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    mapper->AddShader(shader, "Legacy Shaders/Diffuse");
    for (bool preload : {false, true})
    {
        mapper->SetPreloadShaders(preload);
        dynamic_array<uint8_t> mapperBytes(kMemTempAlloc);
        WriteObjectToMemory(*mapper, mapperBytes, 0);
        WriteSeed(folder, preload ? "scriptmapper-preload" : "scriptmapper", preload ? 5 : 1, mapperBytes);
    }
    Object::Destroy(mapper);
    Object::Destroy(shader);
}

// A cooked hull and a cooked triangle mesh of a pyramid, in the kit's byte form.
void WriteCookedMeshSeeds(const std::filesystem::path& folder)
{
    struct Bytes : physkit::OutputStream
    {
        dynamic_array<uint8_t> data;
        uint32_t write(const void* source, uint32_t count) override
        {
            const uint8_t* p = static_cast<const uint8_t*>(source);
            for (uint32_t i = 0; i < count; ++i)
                data.push_back(p[i]);
            return count;
        }
    };
    struct Heap : physkit::AllocatorCallback
    {
        void* allocate(size_t size, const char*, const char*, int) override
        {
            return std::aligned_alloc(16, (size + 15) & ~size_t(15));
        }
        void deallocate(void* block) override { std::free(block); }
    };
    struct Report : physkit::ErrorCallback
    {
        void reportError(int, const char* message, const char*, int) override
        {
            std::fprintf(stderr, "make_fuzz_corpus: cooking: %s\n", message);
        }
    };
    // The corpus writer starts no physics manager: it cooks with a kit of its own when none runs.
    static Heap heap;
    static Report report;
    physkit::Cooking* cooking = GetPhysicsGlobals().cooking;
    physkit::Foundation* foundation = physkit::GetFoundation();
    if (cooking == nullptr && foundation == nullptr)
        foundation = physkit::CreateFoundation(physkit::kVersion, heap, report);
    physkit::Cooking* own = cooking == nullptr && foundation != nullptr
                                ? physkit::CreateCooking(physkit::kVersion, *foundation, physkit::CookingParams())
                                : nullptr;
    if (cooking == nullptr)
        cooking = own;
    if (cooking == nullptr)
    {
        std::fprintf(stderr, "make_fuzz_corpus: no cooking for the cooked-mesh seeds\n");
        s_Failed = true;
        return;
    }
    const physkit::Vec3 points[5] = {physkit::Vec3(-1, 0, -1), physkit::Vec3(1, 0, -1), physkit::Vec3(1, 0, 1),
                                     physkit::Vec3(-1, 0, 1), physkit::Vec3(0, 1, 0)};
    const uint16_t triangles[18] = {0, 1, 2, 0, 2, 3, 0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0};
    physkit::TriangleMeshDesc mesh;
    mesh.points = {5, sizeof(physkit::Vec3), points};
    mesh.triangles = {6, 6, triangles};
    mesh.flags = physkit::kMesh16BitIndices;
    Bytes triangleBytes;
    cooking->cookTriangleMesh(mesh, triangleBytes);
    WriteSeed(folder, "pyramid-triangles", 0, triangleBytes.data);
    physkit::ConvexMeshDesc hull;
    hull.points = {5, sizeof(physkit::Vec3), points};
    hull.flags = physkit::kConvexComputeConvex;
    Bytes hullBytes;
    cooking->cookConvexMesh(hull, hullBytes);
    WriteSeed(folder, "pyramid-hull", 1, hullBytes.data);
    if (own != nullptr)
        own->release();
}

void WriteMeshSeeds(const std::filesystem::path& folder)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f points[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(points, 4);
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh->SetUVs(0, uv, 2, 4);
    const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}};
    mesh->SetColors32(colors, 4);
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices32(indices, 6, 0, 0, true);
    mesh->RecalculateNormals();
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    mesh->SetBindPose(poses, 2);
    const BoneInfluence skin[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                   {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                                   {{1, 0, 0, 0}, {1, 0, 0, 0}},
                                   {{0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 0, 1}}};
    mesh->SetBoneWeights(skin, 4);
    for (uint8_t level = 0; level < 4; ++level)
    {
        mesh->SetMeshCompression(level);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToMemory(*mesh, bytes, 0);
        WriteSeed(folder, "quad-compression-" + std::to_string(level), 0, bytes);
        WriteSeed(folder, "quad-compression-" + std::to_string(level) + "-tree", 2, bytes);
    }
    Object::Destroy(mesh);
}
} // namespace

// Room protocol messages of both directions, with values of every kind.
void WriteMultiplayerMessages(const std::filesystem::path& directory)
{
    using namespace mp::Protocol;
    mp::Table nested;
    nested.Set("depth", mp::Value(int32_t(2)));
    mp::Table table;
    table.Set("level", mp::Value(int32_t(3)));
    table.Set("points", mp::Value(int64_t(1) << 33));
    table.Set("name", mp::Value("Ada"));
    table.Set("maps", mp::Value(std::vector<std::string>{"OpenSea", "Narrows"}));
    table.Set("nested", mp::Value(nested));
    const std::vector<mp::Value> arguments = {mp::Value(true),
                                              mp::Value(1.5f),
                                              mp::Value(-2.5),
                                              mp::Value(std::vector<int32_t>{1, 2}),
                                              mp::Value(std::vector<uint8_t>{7}),
                                              mp::Value(mp::Vector3{1, 2, 3}),
                                              mp::Value(mp::Quaternion{0, 0, 0, 1}),
                                              mp::Value(table),
                                              mp::Value()};
    JoinedRoom joined;
    joined.name = "bay";
    joined.properties = table;
    joined.listedKeys = {"level"};
    joined.players = {PlayerRecord{1, "one", table}, PlayerRecord{2, "two", mp::Table()}};
    RoomList list;
    list.rooms = {RoomListing{"bay", 2, 4, true, table}};
    CreateRoom create;
    create.named = true;
    create.name = "bay";
    create.properties = table;
    create.listedKeys = {"level", "name"};
    const std::vector<std::pair<const char*, Message>> messages = {
        {"hello", Hello{kVersion, "Quellin", "1.0", "Ada"}},
        {"create", create},
        {"join", JoinRoom{"bay"}},
        {"call", RemoteCall{1, "FireAt", Target::kPlayer, 2, arguments}},
        {"properties", SetPlayerProperties{table}},
        {"failure", Failure{Op::kJoinRoom, kRoomFull, "full"}},
        {"room-list", list},
        {"joined", joined},
        {"call-received", RemoteCallReceived{2, 1, "FireAt", arguments}},
    };
    for (const auto& [name, message] : messages)
    {
        const std::vector<uint8_t> bytes = Encode(message);
        dynamic_array<uint8_t> stored;
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        WriteSeed(directory, name, 0, stored);
    }
}

// One received call of each of the match manager's receivers (MatchMessageSeeds.h).
void WriteMatchMessages(const std::filesystem::path& directory)
{
    for (const auto& [name, bytes] : MatchMessageReader::Seeds())
    {
        dynamic_array<uint8_t> stored;
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        WriteSeed(directory, name.c_str(), 0, stored);
    }
}

// Sessions of peers for the room server's handling (RoomServerSeeds.h).
void WriteRoomServerScripts(const std::filesystem::path& directory)
{
    for (const auto& [name, bytes] : RoomServerSeeds::Scripts())
    {
        dynamic_array<uint8_t> stored;
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        WriteSeed(directory, name.c_str(), 0, stored);
    }
}

namespace
{
// Small movies: all key frames, deltas with a tone, and pictures only (the file as it stands,
// with no lead byte: the reader starts at the magic).
void WriteMovieSeeds(const std::filesystem::path& folder)
{
    struct Seed
    {
        const char* name;
        uint32_t keyInterval, channels;
    };
    const Seed seeds[] = {{"keys.qmov", 1, 1}, {"deltas.qmov", 4, 2}, {"silent.qmov", 3, 0}};
    for (const Seed& seed : seeds)
    {
        plat::MovieWriter writer(6, 4, 15, 1, seed.channels ? 8000 : 0, seed.channels);
        writer.setKeyInterval(seed.keyInterval);
        std::vector<uint8_t> pixels(6 * 4 * 4, 0x40);
        const std::vector<int16_t> samples(size_t(3) * seed.channels, 1200);
        for (uint32_t f = 0; f < 6; ++f)
        {
            pixels[f * 4] = 0xff;
            writer.addFrame(pixels.data(), samples.data(), seed.channels ? 3 : 0);
        }
        std::string error;
        if (!writer.writeFile((folder / seed.name).string(), &error))
        {
            std::fprintf(stderr, "make_fuzz_corpus: %s\n", error.c_str());
            s_Failed = true;
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    static const char kUsage[] =
        "usage: make_fuzz_corpus <directory>\n"
        "\n"
        "Writes the seed inputs of the fuzz targets that read binary data into one folder per\n"
        "target below <directory>; make fuzz runs it. Exit status: 0 written, 1 a file that\n"
        "cannot be written, 2 a bad command line. See docs/testing.md.\n";
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The mesh seeds are written through the mesh class itself.
    StartFuzzedReaders(
        {&RegisterClass_Mesh, &RegisterClass_Shader, &RegisterClass_Material, &RegisterClass_ScriptMapper});
    const std::filesystem::path root(argv[1]);
    const std::filesystem::path files = root / "fuzz_serializedfile";
    const std::filesystem::path blobs = root / "fuzz_typetree_blob";
    std::error_code error;
    std::filesystem::create_directories(files, error);
    std::filesystem::create_directories(blobs, error);
    WriteSerializedFiles(files);
    WriteSettingsFiles(files);
    WriteLoadingRecords(files);
    WriteTypeTreeBlobs(blobs);
    WriteImageSeeds(root);
    std::filesystem::create_directories(root / "fuzz_archive", error);
    WriteArchives(root / "fuzz_archive");
    std::filesystem::create_directories(root / "fuzz_navmesh_tile", error);
    WriteNavMeshTiles(root / "fuzz_navmesh_tile");
    std::filesystem::create_directories(root / "fuzz_mesh_reads", error);
    WriteMeshSeeds(root / "fuzz_mesh_reads");
    std::filesystem::create_directories(root / "fuzz_material_reads", error);
    WriteMaterialSeeds(root / "fuzz_material_reads");
    std::filesystem::create_directories(root / "fuzz_physics_cooked", error);
    WriteCookedMeshSeeds(root / "fuzz_physics_cooked");
    std::filesystem::create_directories(root / "fuzz_multiplayer_message", error);
    WriteMultiplayerMessages(root / "fuzz_multiplayer_message");
    std::filesystem::create_directories(root / "fuzz_room_server", error);
    WriteRoomServerScripts(root / "fuzz_room_server");
    std::filesystem::create_directories(root / "fuzz_match_messages", error);
    WriteMatchMessages(root / "fuzz_match_messages");
    std::filesystem::create_directories(root / "fuzz_movie_file", error);
    WriteMovieSeeds(root / "fuzz_movie_file");
    return s_Failed ? 1 : 0;
}
