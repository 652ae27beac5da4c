#include "Runtime/GI/GIDataFiles.h"

#include <cstring>
#include <new>

#include "Kits/GI/Geo.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

void LogGIKitMessage(Geo::MessageType type, const char* text)
{
    switch (type)
    {
        case Geo::kMessageError: LogErrorMessage(text); break;
        case Geo::kMessageWarning: LogWarningMessage(text); break;
        default: PrintConsole("%s\n", text); break;
    }
}

std::string GIHashToString(const Hash128& hash)
{
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(hash.u64);
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i)
    {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return text;
}

std::string GetGIFileName(const Hash128& hash, const char* kind)
{
    const std::string digits = GIHashToString(hash);
    std::string name = digits.substr(0, 2);
    name += '/';
    name += digits;
    name += '.';
    name += kind;
    return name;
}

const char* GetGIPlatformTag(int32_t index)
{
    if (index < 0)
        return "neo";
    switch (index)
    {
        case 0: return "ref";
        case 1: return "sse";
        case 5: return "neo";
        default: return "nil";
    }
}

namespace
{
std::string ResolveGIPath(const char* folder, const char* name)
{
    const std::string joined = AppendPathName(folder, name);
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr || fileSystem->IsAbsolutePath(folder))
        return joined;
    return fileSystem->ToAbsolutePath(joined.c_str()).c_str();
}

bool OpenForReading(FileAccessor& file, const char* folder, const char* name)
{
    const std::string path = ResolveGIPath(folder, name);
    return file.Open(path.c_str(), FileOpenMode::Read);
}
} // namespace

bool OpenGIFile(FileAccessor& file, const char* folder, const char* name, bool silent)
{
    if (OpenForReading(file, folder, name))
        return true;
    static const char kArchivePrefix[] = "archive:/";
    if (std::strncmp(folder, kArchivePrefix, sizeof(kArchivePrefix) - 1) == 0)
    {
        // Data built into an archive keep their GI files beside the lightmaps.
        const std::string fallback =
            AppendPathName(DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder)), "Lightmaps");
        if (OpenForReading(file, fallback.c_str(), name))
            return true;
    }
    if (!silent)
        LogErrorMessage(std::string("Failed opening GI file: '") + name + "'.\n");
    return false;
}

namespace
{
void* AllocateGI(size_t size)
{
    return GetMemoryManager().Allocate(size, 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

// Label maps larger than this are refused rather than allocated.
constexpr int64_t kMaxGIImageTexels = int64_t(1) << 28;
} // namespace

GIImage* CreateGIImage(int32_t width, int32_t height)
{
    void* memory = AllocateGI(sizeof(GIImage));
    if (memory == nullptr)
        return nullptr;
    GIImage* image = new (memory) GIImage();
    image->width = width;
    image->height = height;
    const int64_t texels = int64_t(width) * height;
    if (width > 0 && height > 0 && texels <= kMaxGIImageTexels)
        image->data = static_cast<uint32_t*>(AllocateGI(static_cast<size_t>(texels) * 4));
    return image;
}

bool ReadGIImage(GIImage& image, Geo::IGeoStream& stream)
{
    int32_t width = 0, height = 0;
    if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1)
        return false;
    image.width = width;
    image.height = height;
    const int64_t texels = int64_t(width) * height;
    if (width <= 0 || height <= 0)
        return true;
    if (image.data != nullptr)
        GetMemoryManager().Deallocate(image.data, kMemGI);
    image.data = nullptr;
    // The values must be in the file before memory is taken for them.
    if (texels > kMaxGIImageTexels || !Geo::StreamHolds(stream, static_cast<uint64_t>(texels) * 4))
        return false;
    image.data = static_cast<uint32_t*>(AllocateGI(static_cast<size_t>(texels) * 4));
    if (image.data == nullptr)
        return false;
    return stream.Read(image.data, 4, static_cast<size_t>(texels)) == static_cast<size_t>(texels);
}

void DestroyGIImage(GIImage* image)
{
    if (image == nullptr)
        return;
    if (image->data != nullptr)
        GetMemoryManager().Deallocate(image->data, kMemGI);
    image->~GIImage();
    GetMemoryManager().Deallocate(image, kMemGI);
}
