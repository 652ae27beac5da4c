#pragma once
// What the bundle-load and cache tests share: bundles made with the serialized-file writer and
// the archive writer, and stream loads fed in pieces.

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Assets/AssetBundles/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Assets/Tests/AssetsTestFiles.h"
#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"

namespace bundle_test
{
using namespace assets_test;

class AssetBundleLoadTest : public AssetFileTest
{
protected:
    // A serialized file holding an AssetBundle record at local identifier 1 (unless `bundleObject`
    // is false) and a texture at 2, packed as node `cab` (plus a resource node) into an archive
    // with LZ4 chunks, or a streamed LZMA block. Answers the archive's bytes.
    std::vector<uint8_t> MakeBundle(const std::string& cab, bool bundleObject = true, bool lzma = false,
                                    bool serialized = true)
    {
        std::vector<StoredObject> objects;
        if (bundleObject)
        {
            AssetBundle* record = static_cast<AssetBundle*>(
                Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
            record->m_AssetBundleName = "fleet";
            objects.push_back({1, 142, WriteBytes(*record)});
            Object::Destroy(record);
        }
        objects.push_back({2, 28, NamedBytes("flag")});
        const std::string file = Write(cab + ".serialized", objects);
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> resource(50000);
        uint32_t state = 17;
        for (uint8_t& byte : resource) // incompressible: the archive spans several ring blocks
        {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }

        const std::string archive = (folder / (cab + ".bundle")).string();
        ArchiveStorageWriter writer;
        EXPECT_TRUE(writer.Open(archive.c_str(), true));
        EXPECT_TRUE(lzma ? writer.BeginBlock(true, 1, 1, 0) : writer.BeginBlock(false, 2, 1, 16384));
        EXPECT_TRUE(writer.Write(content.data(), content.size()));
        EXPECT_TRUE(writer.Write(resource.data(), resource.size()));
        EXPECT_TRUE(
            writer.AddNode(cab.c_str(), serialized ? uint32_t(kArchiveNodeSerializedFile) : 0u, 0, content.size()));
        EXPECT_TRUE(writer.AddNode((cab + ".resS").c_str(), 0, content.size(), resource.size()));
        EXPECT_TRUE(writer.Finish(nullptr));
        std::vector<uint8_t> stream(content);
        stream.insert(stream.end(), resource.begin(), resource.end());
        m_StreamCrc =
            static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), stream.data(), static_cast<uInt>(stream.size())));
        std::ifstream bytes(archive, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(bytes)), std::istreambuf_iterator<char>());
    }

    static AssetBundleLoadFromStreamAsyncOperation* Stream(const std::vector<uint8_t>& bytes, size_t piece,
                                                           bool threaded, uint32_t crc = 0, bool* outFinished = nullptr)
    {
        auto* load = new AssetBundleLoadFromStreamAsyncOperation("http://fleet/ships.bundle");
        load->SetThreadedConversion(threaded);
        load->SetExpectedCrc(crc);
        bool fed = true;
        for (size_t at = 0; at < bytes.size() && fed; at += piece)
            fed = load->FeedData(bytes.data() + at, std::min(piece, bytes.size() - at));
        const bool finished = fed && load->FinishData();
        if (outFinished)
            *outFinished = finished;
        return load;
    }

    // The operation's last reference goes (its constructor took the extra one).
    static void Drop(AssetBundleLoadFromStreamAsyncOperation* load)
    {
        load->Release();
        load->Release();
    }

    uint32_t m_StreamCrc = 0;
};
} // namespace bundle_test
