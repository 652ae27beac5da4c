#include "Runtime/GI/GIDataStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Kits/GI/EnlightenData.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileSystem/MemoryFileSystem.h"
#include "Runtime/GI/QuellinGeoStream.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
Hash128 Key(uint8_t first)
{
    Hash128 key;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(key.u64);
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return key;
}

class GIDataTest : public ::testing::Test
{
protected:
    // Stands in for a built player's data archive, and a plain data folder.
    MemoryFileSystem archive{"archive:/"};
    MemoryFileSystem local{"gidata:/"};

    void SetUp() override
    {
        CreateFileSystem();
        GetFileSystem()->MountHandler(&archive);
        GetFileSystem()->MountHandler(&local);
    }
    void TearDown() override
    {
        GetFileSystem()->UnmountHandler(&local);
        GetFileSystem()->UnmountHandler(&archive);
        DestroyFileSystem();
    }

    static void Put(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(path.c_str(), FileOpenMode::Write)) << path;
        uint64_t written = 0;
        if (!bytes.empty())
        {
            ASSERT_TRUE(file.Write(bytes.size(), bytes.data(), &written));
        }
    }
    template<class Write>
    static std::vector<uint8_t> Bytes(Write write)
    {
        Geo::MemoryStream stream;
        write(stream);
        return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
    }
    // Files of a complete system under folder: all six kinds.
    static void PutSystem(const std::string& folder, const Hash128& key, const Geo::GeoGuid& guid)
    {
        auto path = [&](const char* kind) {
            return folder + "/" + GetGIFileName(key, GetGIFileExtension(kind).c_str());
        };
        Enlighten::InputWorkspace* workspace = Enlighten::BuildInputWorkspace(guid, nullptr, 0);
        Put(path("iws"), Bytes([&](Geo::IGeoStream& s) { Enlighten::WriteInputWorkspace(s, *workspace); }));
        Enlighten::FreeInputWorkspace(workspace);
        const uint8_t visibility[3] = {1, 2, 3};
        Enlighten::PrecomputedVisibilityData* vis = Enlighten::BuildVisibilityData(visibility, 3);
        Put(path("vis"), Bytes([&](Geo::IGeoStream& s) { Enlighten::WriteVisibilityData(s, *vis); }));
        Enlighten::FreeVisibilityData(vis);
        Enlighten::RadSystemCore* core = Enlighten::BuildRadSystemCore(guid, 4, 4, 0, nullptr);
        Put(path("rsc"), Bytes([&](Geo::IGeoStream& s) { Enlighten::WriteRadSystemCore(s, *core); }));
        Enlighten::FreeRadSystemCore(core);
        Enlighten::ClusterAlbedoWorkspaceMaterialData* caw =
            Enlighten::BuildClusterAlbedoWorkspaceMaterialData(guid, 2, 2, nullptr, nullptr, 0);
        Put(path("caw"),
            Bytes([&](Geo::IGeoStream& s) { Enlighten::WriteClusterAlbedoWorkspaceMaterialData(s, *caw); }));
        Enlighten::FreeClusterAlbedoWorkspaceMaterialData(caw);
        Geo::GeoRGBXTexture* rgb = Geo::GeoRGBXTexture::Create(4, 4);
        Put(path("rgb"), Bytes([&](Geo::IGeoStream& s) { Geo::WriteRGBXTexture(s, *rgb); }));
        rgb->Release();
        const int32_t labels[2 + 4] = {2, 2, 1, 1, 2, 2};
        Put(path("ecm"), std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(labels),
                                              reinterpret_cast<const uint8_t*>(labels) + sizeof(labels)));
    }
};
} // namespace

TEST(GIDataFiles, NamesPlatformTagsAndExtensions)
{
    Hash128 hash;
    const uint8_t bytes[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    std::memcpy(hash.u64, bytes, 16);
    EXPECT_EQ(GetGIFileName(hash, "rsc"), "00/00112233445566778899aabbccddeeff.rsc");
    EXPECT_EQ(GetGIFileExtension("iws"), "iws.neo");
    EXPECT_EQ(GetGIFileExtension("vis"), "vis");
    EXPECT_EQ(GetGIFileName(hash, GetGIFileExtension("rpc").c_str()), "00/00112233445566778899aabbccddeeff.rpc.neo");
    const char* const tags[] = {"ref", "sse", "nil", "nil", "nil", "neo", "nil"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(GetGIPlatformTag(i), tags[i]) << i;
    EXPECT_STREQ(GetGIPlatformTag(-1), "neo");
    EXPECT_STREQ(GetGIPlatformTag(100), "nil");
}

TEST_F(GIDataTest, OpeningFallsBackFromAnArchivedSceneFolderToItsLightmapsFolder)
{
    Put("archive:/x/Lightmaps/ab/file.vis", {1});
    FileAccessor file;
    LogRecorder log;
    EXPECT_TRUE(OpenGIFile(file, "archive:/x/GI/level", "ab/file.vis", false));
    EXPECT_TRUE(log.lines.empty());
    FileAccessor missing;
    EXPECT_FALSE(OpenGIFile(missing, "archive:/x/GI/level", "ab/other.vis", true));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(OpenGIFile(missing, "gidata:/GI/level", "ab/file.vis", false));
    EXPECT_EQ(log.Count(kLogTypeError, "Failed opening GI file: 'ab/file.vis'."), 1u);
}

TEST_F(GIDataTest, KitMessagesOfAFileThatDoesNotReadReachTheLogBeforeTheReadersOwn)
{
    const Hash128 key = Key(0x60);
    Put("gidata:/GI/level/" + GetGIFileName(key, "rsc.neo"), {1, 2, 3, 4, 37, 0, 0, 0});
    Geo::SetMessageHandler(&LogGIKitMessage);
    LogRecorder log;
    Enlighten::RadSystemCore* core = nullptr;
    EXPECT_FALSE(ReadGIRadSystemCore("gidata:/GI/level", key, 0, core));
    Geo::SetMessageHandler(nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].message, "ReadRadSystemCore failed : invalid data format");
    EXPECT_EQ(log.lines[0].type, kLogTypeError);
    EXPECT_NE(log.lines[1].message.find("Failed reading from: 'gidata:/GI/level/"), std::string::npos);
}

TEST_F(GIDataTest, PositionsFilesOfCountZeroReadAndShortOnesFailQuietlyOnlyWithTheQuietFlag)
{
    const Hash128 key = Key(0x40);
    const std::string name = "gidata:/GI/level/" + GetGIFileName(key, "pos");
    Put(name, {0, 0, 0, 0});
    ProbeSetPositions* positions = nullptr;
    ASSERT_TRUE(ReadGIProbeSetPositions("gidata:/GI/level", key, 0, positions));
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions->positions.size(), 0u);
    DestroyProbeSetPositions(positions);

    // Count 2 but only one record (4 + 16 bytes).
    std::vector<uint8_t> shortFile(4 + 16, 0);
    shortFile[0] = 2;
    Put(name, shortFile);
    LogRecorder log;
    positions = reinterpret_cast<ProbeSetPositions*>(1);
    EXPECT_TRUE(ReadGIProbeSetPositions("gidata:/GI/level", key, kGIReadQuiet, positions));
    EXPECT_EQ(positions, nullptr);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(ReadGIProbeSetPositions("gidata:/GI/level", key, 0, positions));
    EXPECT_EQ(log.Count(kLogTypeError, "Failed reading from: 'gidata:/GI/level/" + GetGIFileName(key, "pos") + "'."),
              1u);

    // A count the file cannot hold is refused before the array is sized for it.
    const ProbePosition two[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    Put(name, Bytes([&](Geo::IGeoStream& s) { WriteProbeSetPositions(s, two, 2); }));
    ASSERT_TRUE(ReadGIProbeSetPositions("gidata:/GI/level", key, 0, positions));
    EXPECT_EQ(positions->positions[1].y, 5.0f);
    DestroyProbeSetPositions(positions);
    Put(name, {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_TRUE(ReadGIProbeSetPositions("gidata:/GI/level", key, kGIReadQuiet, positions));
    EXPECT_EQ(positions, nullptr);
}

TEST_F(GIDataTest, LabelImagesReadTheirSizeAndValuesAndEmptyOnesSucceed)
{
    struct Case
    {
        std::vector<int32_t> words;
        bool ok;
        size_t values;
    };
    const Case cases[] = {
        {{0, 5}, true, 0},              // width 0: no data
        {{2, 1, 7, 8}, true, 2},        // two values
        {{2, 2, 7, 8}, false, 0},       // short
        {{1 << 20, 1 << 20}, false, 0}, // more than any file holds
        {{3}, false, 0},                // no height
    };
    for (const Case& c : cases)
    {
        Geo::MemoryStream stream(c.words.data(), c.words.size() * 4);
        GIImage* image = CreateGIImage(0, 0);
        EXPECT_EQ(ReadGIImage(*image, stream), c.ok) << c.words[0];
        if (c.ok && c.values > 0)
        {
            ASSERT_NE(image->data, nullptr);
            EXPECT_EQ(image->data[1], 8u);
        }
        DestroyGIImage(image);
    }
}

TEST_F(GIDataTest, StoreOperationsFillOneRecordPerKeyAndFailuresChangeNothing)
{
    const Hash128 key = Key(0x10);
    const Geo::GeoGuid guid{0xABC, 0xDEF};
    PutSystem("gidata:/GI/level", key, guid);
    GIDataStore store;
    ASSERT_TRUE(store.LoadVisibilityData("gidata:/GI/level", key));
    RadiosityData* data = store.FindSystem(key);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->visibility, nullptr);
    EXPECT_EQ(data->inputWorkspace, nullptr); // every other field empty
    EXPECT_EQ(data->radSystemCore, nullptr);

    EXPECT_TRUE(store.LoadInputWorkspace("gidata:/GI/level", key)); // "iws.neo"
    EXPECT_TRUE(store.LoadRadSystemCore("gidata:/GI/level", key));
    EXPECT_TRUE(store.LoadClusterAlbedo("gidata:/GI/level", key));
    EXPECT_TRUE(store.LoadRGBTexture("gidata:/GI/level", key));
    EXPECT_TRUE(store.LoadLabelImage("gidata:/GI/level", key));
    EXPECT_EQ(Enlighten::GetSystemGUID(data->radSystemCore), guid);
    EXPECT_EQ(data->labelImage->width, 2);

    LogRecorder log;
    const Hash128 other = Key(0x20);
    EXPECT_FALSE(store.LoadRadSystemCore("gidata:/GI/level", other));
    EXPECT_EQ(store.FindSystem(other), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Failed opening GI file"), 1u);

    // A file that opens but does not read: reported with its path, store unchanged.
    Put("gidata:/GI/level/" + GetGIFileName(other, "vis"), {5, 0, 0, 0, 1});
    EXPECT_FALSE(store.LoadVisibilityData("gidata:/GI/level", other));
    EXPECT_EQ(log.Count(kLogTypeError, "Failed reading from: 'gidata:/GI/level/"), 1u);
    EXPECT_EQ(store.systems.size(), 1u);

    // Material buffers need the workspace, the core and the cluster albedo data.
    ASSERT_TRUE(data->CreateMaterialBuffers());
    EXPECT_NE(data->albedoTextureData, nullptr);
    EXPECT_EQ(data->albedoTextureData[2 * 2 * 4 - 1], 0); // albedo size is half the output: 2 x 2
    RadiosityData bare;
    EXPECT_FALSE(bare.CreateMaterialBuffers());
    EXPECT_EQ(bare.materialWorkspace, nullptr);

    store.loadedSystems.push_back(key);
    store.currentLoadSystems.push_back(key);
    store.UnloadSystem(key);
    EXPECT_EQ(store.FindSystem(key), nullptr);
    EXPECT_TRUE(store.loadedSystems.empty());
    EXPECT_TRUE(store.currentLoadSystems.empty());
}

TEST_F(GIDataTest, ProbeSetRecordsHoldTheCoreAndThePositions)
{
    const Hash128 key = Key(0x30);
    Enlighten::RadProbeSetCore* core = Enlighten::BuildRadProbeSetCore({1, 2}, 3);
    Put("gidata:/GI/level/" + GetGIFileName(key, "rpc.neo"),
        Bytes([&](Geo::IGeoStream& s) { Enlighten::WriteRadProbeSetCore(s, *core); }));
    Enlighten::FreeRadProbeSetCore(core);
    const ProbePosition three[3] = {};
    Put("gidata:/GI/level/" + GetGIFileName(key, "pos"),
        Bytes([&](Geo::IGeoStream& s) { WriteProbeSetPositions(s, three, 3); }));
    GIDataStore store;
    ASSERT_TRUE(store.LoadRadProbeSetCore("gidata:/GI/level", key));
    ASSERT_TRUE(store.LoadProbeSetPositions("gidata:/GI/level", key));
    ProbeSetData* data = store.FindProbeSet(key);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Enlighten::GetNumProbes(data->core), 3);
    EXPECT_EQ(data->positions->positions.size(), 3u);
    store.UnloadProbeSet(key);
    EXPECT_EQ(store.FindProbeSet(key), nullptr);
}

TEST_F(GIDataTest, DamagedFilesOfEveryKindAreReadOrRefusedNeverOverrun)
{
    // Valid files of a system and a probe set, then the same files with a few bytes changed: every
    // reader must accept or refuse each (the address sanitizer build checks the reads).
    const Hash128 key = Key(0x50);
    PutSystem("gidata:/GI/level", key, {1, 2});
    Enlighten::RadProbeSetCore* core = Enlighten::BuildRadProbeSetCore({1, 2}, 3);
    Put("gidata:/GI/level/" + GetGIFileName(key, "rpc.neo"),
        Bytes([&](Geo::IGeoStream& s) { Enlighten::WriteRadProbeSetCore(s, *core); }));
    Enlighten::FreeRadProbeSetCore(core);
    const ProbePosition two[2] = {};
    Put("gidata:/GI/level/" + GetGIFileName(key, "pos"),
        Bytes([&](Geo::IGeoStream& s) { WriteProbeSetPositions(s, two, 2); }));

    const char* const kinds[] = {"iws", "vis", "rsc", "caw", "rgb", "ecm", "rpc", "pos"};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const char* const& kind : kinds)
    {
        const std::string path = "gidata:/GI/level/" + GetGIFileName(key, GetGIFileExtension(kind).c_str());
        std::vector<uint8_t> original;
        {
            FileAccessor file;
            ASSERT_TRUE(file.Open(path.c_str(), FileOpenMode::Read));
            original.resize(file.Size());
            uint64_t got = 0;
            ASSERT_TRUE(file.Read(original.size(), original.data(), &got));
        }
        for (int round = 0; round < 200; ++round)
        {
            std::vector<uint8_t> bytes = original;
            const int changes = 1 + static_cast<int>(next() % 4);
            for (int c = 0; c < changes; ++c)
                bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
            if (next() % 4 == 0)
                bytes.resize(next() % bytes.size());
            Put(path, bytes);
            GIDataStore store;
            const char* folder = "gidata:/GI/level";
            switch (&kind - kinds)
            {
                case 0: store.LoadInputWorkspace(folder, key); break;
                case 1: store.LoadVisibilityData(folder, key); break;
                case 2: store.LoadRadSystemCore(folder, key); break;
                case 3: store.LoadClusterAlbedo(folder, key); break;
                case 4: store.LoadRGBTexture(folder, key); break;
                case 5: store.LoadLabelImage(folder, key); break;
                case 6: store.LoadRadProbeSetCore(folder, key); break;
                default: store.LoadProbeSetPositions(folder, key); break;
            }
        }
        Put(path, original);
    }
}
