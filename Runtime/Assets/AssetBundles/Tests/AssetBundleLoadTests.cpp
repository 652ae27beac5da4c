// Bundle loads from a stream: conversion into a memory folder, checksums, the first failure
// kept, refusals, progress, integration (mount, open, register) and unloading.
#include "Runtime/Assets/AssetBundles/AssetBundleLoadFromAsyncOperation.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Assets/AssetBundles/AssetBundleManager.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/AssetBundles/Tests/BundleTestSupport.h"
#include "Runtime/Assets/Tests/AssetsTestFiles.h"
#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileSystem/AssetBundleFileSystem.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileSystem/MemoryFileSystem.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace bundle_test;
} // namespace

TEST_F(AssetBundleLoadTest, AStreamedBundleLoadsRegistersAndUnloads)
{
    const std::vector<uint8_t> lz4 = MakeBundle("CAB-fleet");
    const std::vector<uint8_t> lzma = MakeBundle("CAB-fleet", true, true);
    for (const std::vector<uint8_t>* bytes : {&lz4, &lzma})
        for (bool threaded : {false, true})
            for (uint32_t crc : {0u, m_StreamCrc})
            {
                SCOPED_TRACE(std::string(bytes == &lz4 ? "lz4" : "lzma") + (threaded ? " worker" : " inline") +
                             (crc ? " crc" : ""));
                bool finished = false;
                AssetBundleLoadFromStreamAsyncOperation* load = Stream(*bytes, 4096, threaded, crc, &finished);
                ASSERT_TRUE(finished) << load->GetErrorText().c_str();
                const std::string dataPath = load->GetDataPath().c_str();
                EXPECT_EQ(dataPath.rfind("mem:/CAB-fleet", 0), 0u);
                EXPECT_FALSE(FileEntry((dataPath + "/__lock").c_str()).Exists());
                EXPECT_FLOAT_EQ(load->GetProgress(), 0.9f);

                load->IntegrateMainThread();
                ASSERT_EQ(load->GetResult(), 0) << load->GetErrorText().c_str();
                EXPECT_EQ(load->GetProgress(), 1.0f);
                AssetBundle* bundle = static_cast<AssetBundle*>(Object::IDToPointer(load->GetBundleInstanceID()));
                ASSERT_NE(bundle, nullptr);
                EXPECT_STREQ(bundle->m_AssetBundleName.c_str(), "fleet");
                EXPECT_EQ(GetAssetBundleManager().FindBundleByName("fleet"), bundle);
                EXPECT_TRUE(GetPathNamePersistentManager()->IsStreamLoaded("archive:/CAB-fleet/CAB-fleet"));
                FileAccessor resource;
                EXPECT_TRUE(resource.Open("archive:/CAB-fleet/CAB-fleet.resS", FileOpenMode::Read));
                EXPECT_EQ(resource.Size(), 50000u);
                resource.Close();
                Object* flag = Load("archive:/CAB-fleet/CAB-fleet", 2);
                ASSERT_NE(flag, nullptr);
                EXPECT_STREQ(flag->GetName(), "flag");
                const int32_t flagID = flag->GetInstanceID();
                Drop(load); // the bundle owns the folder now

                AssetBundle::Unload(bundle, true);
                EXPECT_EQ(Object::IDToPointer(flagID), nullptr);
                EXPECT_EQ(GetAssetBundleManager().FindBundleByName("fleet"), nullptr);
                EXPECT_FALSE(GetPathNamePersistentManager()->IsStreamLoaded("archive:/CAB-fleet/CAB-fleet"));
                EXPECT_FALSE(AssetBundleFileSystem::Get()->IsMounted());
                EXPECT_FALSE(resource.Open("archive:/CAB-fleet/CAB-fleet.resS", FileOpenMode::Read));
                EXPECT_EQ(GetFileSystem()->FindHandler("mem:/x"), GetFileSystem()->GetRootHandler());
                tracked.clear();
            }
}

TEST_F(AssetBundleLoadTest, AWrongCrcFailsWithBothValuesAndRefusesFurtherData)
{
    const std::vector<uint8_t> bytes = MakeBundle("CAB-fleet");
    const uint32_t wrong = 0x00ab12u;
    for (bool threaded : {false, true})
    {
        bool finished = true;
        AssetBundleLoadFromStreamAsyncOperation* load = Stream(bytes, 7, threaded, wrong, &finished);
        EXPECT_FALSE(finished);
        EXPECT_EQ(load->GetResult(), 2);
        char calculated[16];
        std::snprintf(calculated, sizeof(calculated), "%x", m_StreamCrc);
        EXPECT_EQ(std::string(load->GetErrorText().c_str()),
                  std::string("CRC Mismatch. Provided ab12, calculated ") + calculated +
                      " from data. Will not load AssetBundle 'http://fleet/ships.bundle'");
        EXPECT_TRUE(load->IsDone());
        EXPECT_FALSE(load->FeedData(bytes.data(), 10));
        EXPECT_FALSE(load->FinishData());
        load->SetResult(4); // a later failure changes nothing
        EXPECT_EQ(load->GetResult(), 2);
        {
            LogRecorder log;
            load->IntegrateMainThread();
            ASSERT_EQ(log.Messages().size(), 1u);
            EXPECT_EQ(log.Messages()[0].rfind("CRC Mismatch", 0), 0u);
        }
        Drop(load);
    }
    EXPECT_EQ(GetFileSystem()->FindHandler("mem:/x"), GetFileSystem()->GetRootHandler());
}

TEST_F(AssetBundleLoadTest, FailuresGiveTheirCodes)
{
    const std::vector<uint8_t> plain = MakeBundle("CAB-plain", true, false, false);
    const std::vector<uint8_t> empty = MakeBundle("CAB-empty", false);
    std::vector<uint8_t> truncated = MakeBundle("CAB-cut");
    truncated.resize(truncated.size() - 3000);
    std::vector<uint8_t> noise(5000, 'q');

    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* bytes;
        bool checks;
        int finishResult; // after FinishData
        int integrateResult;
    };
    const Case cases[] = {
        {"no serialized file", &plain, true, 4, 4},
        {"truncated", &truncated, true, 9, 9},
        {"not an archive", &noise, true, 9, 9},
        {"no bundle object, checks on", &empty, true, 0, 6},
        {"no bundle object, checks off", &empty, false, 0, 0},
    };
    for (const Case& c : cases)
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (threaded ? " worker" : " inline"));
            LogRecorder log;
            auto* load = new AssetBundleLoadFromStreamAsyncOperation(c.name);
            load->SetThreadedConversion(threaded);
            load->SetCompatibilityChecks(c.checks);
            for (size_t at = 0; at < c.bytes->size(); at += 4096)
                if (!load->FeedData(c.bytes->data() + at, std::min<size_t>(4096, c.bytes->size() - at)))
                    break;
            load->FinishData();
            EXPECT_EQ(load->GetResult(), c.finishResult) << load->GetErrorText().c_str();
            load->IntegrateMainThread();
            EXPECT_EQ(load->GetResult(), c.integrateResult) << load->GetErrorText().c_str();
            if (c.integrateResult == 0)
            {
                AssetBundle* bundle = static_cast<AssetBundle*>(Object::IDToPointer(load->GetBundleInstanceID()));
                ASSERT_NE(bundle, nullptr);
                EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
                AssetBundle::Unload(bundle, true);
            }
            Drop(load);
            EXPECT_FALSE(GetPathNamePersistentManager()->IsStreamLoaded("archive:/CAB-empty/CAB-empty"));
        }
    EXPECT_EQ(GetFileSystem()->FindHandler("mem:/x"), GetFileSystem()->GetRootHandler());
}

TEST_F(AssetBundleLoadTest, TheSameBundleTwiceFailsAndLeavesTheFirst)
{
    const std::vector<uint8_t> bytes = MakeBundle("CAB-fleet");
    AssetBundleLoadFromStreamAsyncOperation* first = Stream(bytes, 4096, false);
    first->IntegrateMainThread();
    ASSERT_EQ(first->GetResult(), 0);
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::IDToPointer(first->GetBundleInstanceID()));

    AssetBundleLoadFromStreamAsyncOperation* second = Stream(bytes, 4096, false);
    LogRecorder log;
    second->IntegrateMainThread();
    EXPECT_EQ(second->GetResult(), 7);
    EXPECT_EQ(std::string(second->GetErrorText().c_str()),
              "The AssetBundle 'http://fleet/ships.bundle' can't be loaded because another AssetBundle with the same "
              "files is already loaded.");
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("fleet"), bundle);
    FileAccessor file;
    EXPECT_TRUE(file.Open("archive:/CAB-fleet/CAB-fleet.resS", FileOpenMode::Read));
    file.Close();
    Drop(second);
    Drop(first);
    AssetBundle::Unload(bundle, true);
    LogRecorder again;
    AssetBundle* gone =
        static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
    AssetBundle::Unload(gone, false);
    ASSERT_EQ(again.Messages().size(), 1u);
    EXPECT_EQ(again.Messages()[0], "Resource file has already been unloaded.");
    Object::Destroy(gone);
}

TEST_F(AssetBundleLoadTest, ProgressFollowsConversionThenJumpsToOne)
{
    const std::vector<uint8_t> bytes = MakeBundle("CAB-fleet");
    auto* load = new AssetBundleLoadFromStreamAsyncOperation("progress");
    EXPECT_EQ(load->GetProgress(), 0.0f);
    EXPECT_EQ(load->GetProgressBytes(), 0u);
    const size_t half = bytes.size() * 3 / 4; // past the first 32 KiB block of the ring
    ASSERT_TRUE(load->FeedData(bytes.data(), half));
    const float partial = load->GetProgress();
    EXPECT_GT(partial, 0.0f);
    EXPECT_LT(partial, 0.9f);
    ASSERT_TRUE(load->FeedData(bytes.data() + half, bytes.size() - half));
    ASSERT_TRUE(load->FinishData());
    EXPECT_FLOAT_EQ(load->GetProgress(), 0.9f);
    GetPreloadManager().AddToQueue(load);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(load->GetProgress(), 1.0f);
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::IDToPointer(load->GetBundleInstanceID()));
    ASSERT_NE(bundle, nullptr);
    Drop(load);
    AssetBundle::Unload(bundle, false);
}

TEST_F(AssetBundleLoadTest, ABundleFileOpensChecksItsCrcAndLoads)
{
    MakeBundle("CAB-streamed", true, true);
    struct Case
    {
        const char* file;
        uint32_t crc; // 1: the right one
        int opened;
        int result;
    };
    const Case cases[] = {
        {"CAB-file.bundle", 0, 0, 0},       {"CAB-file.bundle", 1, 0, 0},
        {"CAB-file.bundle", 0xdead, -1, 2}, {"CAB-streamed.bundle", 0, 1, 0}, // streamed LZMA cannot be read in place
        {"missing.bundle", 0, -1, 0},
    };
    const uint32_t right = [&] {
        MakeBundle("CAB-file");
        return m_StreamCrc;
    }();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        auto* load = new AssetBundleLoadFromAsyncOperation("file");
        load->SetExpectedCrc(c.crc == 1 ? right : c.crc);
        EXPECT_EQ(load->OpenArchive((folder / c.file).string().c_str(), 0), c.opened);
        EXPECT_EQ(load->GetResult(), c.result);
        if (c.opened == 0)
        {
            load->IntegrateMainThread();
            ASSERT_EQ(load->GetResult(), 0) << load->GetErrorText().c_str();
            auto* bundle = static_cast<AssetBundle*>(Object::IDToPointer(load->GetBundleInstanceID()));
            ASSERT_NE(bundle, nullptr);
            AssetBundle::Unload(bundle, true);
        }
        load->Release();
        load->Release();
    }
    tracked.clear();
}
