// libFuzzer target: the bundle cache's item info file ("__info": the marker, the last-used time,
// the file count and the data files' names, a line each), as the cache reads it from an item
// folder. A file the input damaged must be refused; one that reads must list only the names it
// holds, whatever count it claims, and written again it must read back to the same time and names.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Assets/Caching/Caching.h"
#include "Tools/Fuzz/FuzzFiles.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    const std::string& folder = FuzzScratchFolder();
    WriteFuzzFile(folder + "/__info", data, size);
    int64_t time = 0;
    std::vector<std::string> files;
    const bool listed = Caching::ReadCacheInfo(folder, time, &files);
    int64_t timeOnly = 0;
    const bool read = Caching::ReadCacheInfo(folder, timeOnly, nullptr);
    // The listing needs the names the count claims; the time alone does not.
    if (listed && (!read || timeOnly != time))
        std::abort();
    if (!listed)
        return 0;
    for (const std::string& name : files)
        if (name.empty() || name.find('\n') != std::string::npos)
            std::abort();
    if (Caching::WriteCacheInfo(folder, files, time) == 0)
        std::abort();
    int64_t timeAgain = 0;
    std::vector<std::string> filesAgain;
    if (!Caching::ReadCacheInfo(folder, timeAgain, &filesAgain) || timeAgain != time || filesAgain != files)
        std::abort();
    return 0;
}
