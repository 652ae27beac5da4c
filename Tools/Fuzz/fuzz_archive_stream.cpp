// libFuzzer target: archives arriving piece by piece. Arbitrary bytes are fed, in piece sizes
// taken from the input's first bytes, to the stream converter (inline and on its worker) and to
// a bundle stream load writing into a memory folder. Whatever the input, the converter must
// refuse it or finish it, join its worker on every path, and never read or allocate beyond
// bounds; the load must end with a result code or an opened archive.
//
// Seeds: any archive, e.g. a bundle of `quellin-content --bundle`.

#include <cstdint>
#include <string>

#include "Runtime/Assets/AssetBundles/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageConverter.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Tools/Fuzz/FuzzClasses.h"

namespace
{
bool Quiet(LogType, const char*, va_list)
{
    return false;
}

struct OpenOnHeader : IArchiveStorageConverterListener
{
    std::string path;
    int compression = 2;
    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        return converter.OpenOutput(path.c_str(), compression, 131072);
    }
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }
};

size_t PieceSize(uint8_t code)
{
    static const size_t kSizes[] = {1, 7, 13, 100, 4096, 16384, 32768, 65536};
    return kSizes[code & 7];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        StartFuzzedReaders();
        // The readers' start-up leaves the file system out; the converter and the load write
        // through it into a memory folder.
        CreateFileSystem();
        SetPrintfRedirect(&Quiet);
        return true;
    }();
    (void)started;
    if (size < 2)
        return 0;
    const size_t piece = PieceSize(data[0]);
    const bool worker = (data[0] & 8) != 0;
    const int compression = (data[0] & 16) != 0 ? 0 : 2;
    data += 1;
    size -= 1;

    FileSystem* files = GetFileSystem();
    files->AcquireMemoryFileSystem();
    {
        OpenOnHeader listener;
        listener.path = "mem:/fuzz-stream-output";
        listener.compression = compression;
        ArchiveStorageConverter converter(&listener, worker);
        for (size_t at = 0; at < size; at += piece)
            if (converter.FeedData(data + at, size - at < piece ? size - at : piece) < 0)
                break;
        uint32_t crc = 0;
        converter.Finish(&crc);
    }
    files->DeleteEntry("mem:/fuzz-stream-output", false);
    files->ReleaseMemoryFileSystem();

    auto* load = new AssetBundleLoadFromStreamAsyncOperation("fuzz");
    load->SetThreadedConversion(worker);
    bool fed = true;
    for (size_t at = 0; at < size && fed; at += piece)
        fed = load->FeedData(data + at, size - at < piece ? size - at : piece);
    if (fed)
        load->FinishData();
    load->Release();
    load->Release();
    return 0;
}
