#pragma once
// Files the fuzz targets hand to readers that take a path (or a folder): a scratch folder of the
// process under /tmp, made once, and the input written whole to a file in it.
//
//     const std::string& folder = FuzzScratchFolder();
//     WriteFuzzFile(folder + "/__info", data, size);

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

// Removed when the process ends normally (a run that found a fault leaves it for a look).
inline const std::string& FuzzScratchFolder()
{
    struct Folder
    {
        std::string path;
        Folder()
        {
            char pattern[] = "/tmp/quellin-fuzz-XXXXXX";
            const char* made = mkdtemp(pattern);
            if (made == nullptr)
                std::abort();
            path = made;
        }
        ~Folder()
        {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline void WriteFuzzFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    if (!out)
        std::abort();
}

inline void WriteFuzzFile(const std::string& path, std::string_view text)
{
    WriteFuzzFile(path, text.data(), text.size());
}
