// libFuzzer target: the launch-image loader, which decodes the launch artwork of the application
// bundle (any PNG the bundle holds under a launch-image name) before the engine starts. A file
// that is no PNG, or one whose sizes are no launch image's, must be refused with an empty image;
// one that loads must hold exactly width x height RGBA pixels.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes/SplashScreen.h"
#include "Tools/Fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzScratchFolder() + "/LaunchImage.png";
    WriteFuzzFile(path, data, size);
    SplashImage image;
    const bool loaded = LoadSplashImage(path, image);
    if (loaded != !image.empty())
        std::abort();
    if (loaded && image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        std::abort();
    return 0;
}
