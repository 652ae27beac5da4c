#include <filesystem>
#include <fstream>

#include "Runtime/Assets/Caching/Caching.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Shaders/Procedural/Tests/ProceduralTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace fs = std::filesystem;

namespace
{
class SubstanceCacheTest : public ProceduralTest
{
protected:
    void SetUp() override
    {
        ProceduralTest::SetUp();
        folder = fs::temp_directory_path() / ("quellin-substance-cache-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        DestroyCachingManager();
        SetContainerFolder((folder / "container").string().c_str());
    }
    void TearDown() override
    {
        ProceduralTest::TearDown();
        DestroyCachingManager();
        SetContainerFolder(nullptr);
        fs::remove_all(folder);
    }

    ProceduralMaterial* Cached(SubstanceArchive* archive, const PlankPackage& p, uint8_t hashByte)
    {
        ProceduralMaterial* material = MakeMaterial(archive, p.package, kSubstanceLoadCache, {}, 0, false);
        Hash128 hash;
        reinterpret_cast<uint8_t*>(hash.u64)[0] = hashByte;
        material->SetHash(hash);
        material->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
        return material;
    }

    uint64_t Evaluations(ProceduralMaterial& material)
    {
        uint64_t n = 0;
        if (material.GetData().m_Linked != nullptr && material.GetData().m_Linked->m_Handle != nullptr)
            SubstanceEngine::HandleNodeEvaluations(material.GetData().m_Linked->m_Handle, &n);
        return n;
    }

    std::vector<uint8_t> LastUpload(ProceduralTexture* texture)
    {
        std::vector<uint8_t> bytes;
        for (const auto& upload : device.uploads)
            if (upload.texture == texture->GetTextureID())
                bytes = upload.bytes;
        return bytes;
    }

    fs::path folder;
};
} // namespace

TEST_F(SubstanceCacheTest, AFullyCachedMaterialComputesNothing)
{
    const PlankPackage p = MakePlankPackage();
    SubstanceArchive* archive = MakeArchive(p.package);
    ProceduralMaterial* first = Cached(archive, p, 7);
    Finish();
    EXPECT_TRUE(first->GetFlags() & kSubstanceOutputsCached);
    const std::string cacheFolder = SubstanceSystem::GetCacheFolder(first->GetData());
    ASSERT_FALSE(cacheFolder.empty());
    EXPECT_EQ(fs::path(cacheFolder).filename().string(), "07000000000000000000000000000000");
    const fs::path cacheFile = fs::path(cacheFolder) / (std::to_string(p.rough) + ".cache");
    EXPECT_TRUE(fs::exists(cacheFile));
    // Cache files are left out of device backups (removing the exclusion succeeds only where it
    // was set), where the file system keeps extended attributes at all.
    std::ofstream(folder / "probe") << "x";
    if (SetBackupExclusion((folder / "probe").string().c_str(), true))
    {
        EXPECT_TRUE(SetBackupExclusion(cacheFile.string().c_str(), false));
    }
    const std::vector<uint8_t> generated = LastUpload(TextureOf(*first, 0));

    ProceduralMaterial* second = Cached(archive, p, 7);
    Finish();
    EXPECT_EQ(Evaluations(*second), 0u);
    EXPECT_EQ(TextureOf(*second, 0)->GetOutputBlock().uploadState, kSubstanceUploadGenerated);
    EXPECT_EQ(LastUpload(TextureOf(*second, 0)), generated);
    EXPECT_EQ(second->GetFlags() & kSubstanceForceAll, 0u);
}

TEST_F(SubstanceCacheTest, HashesWithTheSameDecimalDigitsUseTheirOwnFolders)
{
    ProceduralMaterialData a, b;
    reinterpret_cast<uint8_t*>(a.m_Hash.u64)[0] = 1;
    reinterpret_cast<uint8_t*>(a.m_Hash.u64)[1] = 11;
    reinterpret_cast<uint8_t*>(b.m_Hash.u64)[0] = 11;
    reinterpret_cast<uint8_t*>(b.m_Hash.u64)[1] = 1;
    EXPECT_NE(SubstanceSystem::GetCacheFolder(a), SubstanceSystem::GetCacheFolder(b));
}

TEST_F(SubstanceCacheTest, DamagedFilesAreDeletedAndRecomputed)
{
    const PlankPackage p = MakePlankPackage();
    SubstanceArchive* archive = MakeArchive(p.package);
    ProceduralMaterial* first = Cached(archive, p, 9);
    Finish();
    const fs::path cacheFolder = SubstanceSystem::GetCacheFolder(first->GetData());
    const fs::path rough = cacheFolder / (std::to_string(p.rough) + ".cache");
    const fs::path tiles = cacheFolder / (std::to_string(p.tiles) + ".cache");
    const std::vector<uint8_t> generated = LastUpload(TextureOf(*first, 0));
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(tiles, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 20u);
    struct Case
    {
        const char* name;
        void (*damage)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"one byte more than c + 20", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"wrong magic", [](std::vector<uint8_t>& b) { b[0] ^= 0xFF; }},
        // The size claimed is not the descriptor's mip chain: never allocated.
        {"uncompressed size larger than the chain", [](std::vector<uint8_t>& b) { b[19] = 0x40; }},
        {"a larger descriptor", [](std::vector<uint8_t>& b) { b[4] = 0x40; }},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> damaged = bytes;
        c.damage(damaged);
        {
            std::ofstream out(rough, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
        }
        ProceduralMaterial* again = Cached(archive, p, 9);
        Finish();
        EXPECT_GT(Evaluations(*again), 0u) << c.name;
        EXPECT_EQ(LastUpload(TextureOf(*again, 0)), generated) << c.name;
        // Recomputed, and the cache holds a valid file again.
        std::ifstream in(rough, std::ios::binary | std::ios::ate);
        EXPECT_TRUE(in.good()) << c.name;
        Destroy(again);
    }
}

TEST_F(SubstanceCacheTest, ChangingOneInputRequestsExactlyItsOutputs)
{
    const PlankPackage p = MakePlankPackage();
    SubstanceArchive* archive = MakeArchive(p.package);
    ProceduralMaterial* material = MakeMaterial(archive, p.package, kSubstanceLoadGenerate, {}, 0, false);
    // "count" changes only the tiles.
    material->FindInput("count")->alteredTexturesUID = {p.tiles};
    material->FindInput("contrast")->alteredTexturesUID = {p.rough};
    material->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    Finish();
    const size_t roughUploads = [&] {
        size_t n = 0;
        for (const auto& u : device.uploads)
            n += u.texture == TextureOf(*material, 0)->GetTextureID() ? 1 : 0;
        return n;
    }();
    const size_t before = device.uploads.size();
    material->SetInputFloats("count", {2, 0, 0, 0});
    material->RebuildTextures();
    Finish();
    ASSERT_EQ(device.uploads.size(), before + 1);
    EXPECT_EQ(device.uploads.back().texture, TextureOf(*material, 1)->GetTextureID());

    // Nothing changed: no computation at all.
    const uint64_t evaluations = Evaluations(*material);
    material->RebuildTextures();
    Finish();
    EXPECT_EQ(Evaluations(*material), evaluations);
    EXPECT_EQ(device.uploads.size(), before + 1);
    EXPECT_EQ(material->GetPendingGenerations(), 0);
    size_t n = 0;
    for (const auto& u : device.uploads)
        n += u.texture == TextureOf(*material, 0)->GetTextureID() ? 1 : 0;
    EXPECT_EQ(n, roughUploads);
}

TEST_F(SubstanceCacheTest, ChangedInputsLeaveTheCacheAlone)
{
    const PlankPackage p = MakePlankPackage();
    SubstanceArchive* archive = MakeArchive(p.package);
    ProceduralMaterial* material = Cached(archive, p, 11);
    Finish();
    const fs::path cacheFolder = SubstanceSystem::GetCacheFolder(material->GetData());
    const fs::path rough = cacheFolder / (std::to_string(p.rough) + ".cache");
    const auto written = fs::last_write_time(rough);
    const auto size = fs::file_size(rough);
    material->SetInputFloats("contrast", {0.2f, 0, 0, 0});
    EXPECT_TRUE(material->GetFlags() & kSubstanceInputsChanged);
    material->RebuildTextures();
    Finish();
    EXPECT_EQ(fs::last_write_time(rough), written);
    EXPECT_EQ(fs::file_size(rough), size);
}
