// The movie-file reader on arbitrary bytes: it must refuse or open, never crash, hang or allocate
// beyond the picture size its header allows; every frame of an opened movie decodes or fails with
// a reason, a decoded picture has the header's size, and the audio chunks add up to the header's
// sample count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Kits/SystemShell/AVFoundation/MovieFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    std::unique_ptr<plat::MovieFile> movie =
        plat::MovieFile::fromBytes(std::string(reinterpret_cast<const char*>(data), size), &error);
    if (!movie)
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    const plat::MovieInfo& info = movie->info();
    std::vector<uint8_t> pixels;
    // Forward, then one step back, which decodes again from a key frame.
    for (uint32_t f = 0; f < info.frameCount && f < 64; ++f)
    {
        error.clear();
        if (movie->decodeFrame(f, pixels, &error) ? pixels.size() != info.frameBytes() : error.empty())
            std::abort();
    }
    if (info.frameCount > 1 && movie->decodeFrame(info.frameCount / 2, pixels) && pixels.size() != info.frameBytes())
        std::abort();
    if (movie->allAudio().size() != info.sampleCount * info.channels)
        std::abort();
    return 0;
}
