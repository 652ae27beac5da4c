#include "Tools/ContentBuilder/ContentArchive.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Core/Compression/CompressionType.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"

namespace fs = std::filesystem;

const char* const kPlayerDataArchiveName = "data.quellin3d";

namespace
{
const uint32_t kChunkSize = 128 * 1024;
const int kLz4HighCompressionLevel = 9;

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Every node reads back as the file it came from.
bool ReadsBack(const fs::path& archive, const std::vector<fs::path>& files)
{
    ArchiveStorageReader* reader = NewArchiveStorageReader();
    bool same = reader->ReadHeader(archive.string().c_str()) == 0 && reader->GetNodes().size() == files.size();
    for (size_t i = 0; same && i < files.size(); ++i)
    {
        const ArchiveStorageNode& node = reader->GetNodes()[i];
        std::vector<uint8_t> expected;
        std::vector<uint8_t> packed(static_cast<size_t>(node.size));
        uint64_t got = 0;
        same = ReadWholeFile(files[i], expected) && node.path == files[i].filename().string() &&
               (node.size == 0 || (reader->Read(node.offset, node.size, packed.data(), &got) && got == node.size)) &&
               packed == expected;
    }
    if (reader->IsOpen())
        reader->Close();
    reader->Release(kMemFile);
    return same;
}
} // namespace

std::string PackContentFolder(const std::string& folder)
{
    std::error_code ec;
    const fs::path root = fs::absolute(fs::path(folder), ec);
    const fs::path archive = root / kPlayerDataArchiveName;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec))
        if (entry.is_regular_file() && entry.path().filename() != kPlayerDataArchiveName)
            files.push_back(entry.path());
    if (ec)
        return root.string() + ": cannot be listed (" + ec.message() + ")";
    std::sort(files.begin(), files.end());

    auto fail = [&](const std::string& message) {
        fs::remove(archive, ec);
        fs::remove(archive.string() + ".tmp", ec);
        return archive.string() + ": " + message;
    };
    {
        ArchiveStorageWriter writer;
        if (!writer.Open(archive.string().c_str(), true) ||
            !writer.BeginBlock(false, kCompressionLz4HC, kLz4HighCompressionLevel, kChunkSize))
            return fail("cannot be written");
        uint64_t offset = 0;
        for (const fs::path& file : files)
        {
            std::vector<uint8_t> bytes;
            if (!ReadWholeFile(file, bytes))
                return fail(file.string() + " cannot be read");
            // Everything the builder writes is a serialized file.
            if (!writer.Write(bytes.data(), bytes.size()) ||
                !writer.AddNode(file.filename().string().c_str(), kArchiveNodeSerializedFile, offset, bytes.size()))
                return fail("cannot be written");
            offset += bytes.size();
        }
        if (!writer.Finish(nullptr))
            return fail("cannot be written");
    }
    if (!ReadsBack(archive, files))
        return fail("does not read back as the files it packs");
    for (const fs::path& file : files)
        if (!fs::remove(file, ec))
            return file.string() + ": cannot be removed after packing (" + ec.message() + ")";
    return std::string();
}
