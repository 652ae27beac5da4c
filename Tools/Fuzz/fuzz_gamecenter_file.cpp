// The social-platform substitute's state file on arbitrary bytes: the reader must refuse with a
// "<file>: <field>: <problem>" text or read, never crash; whatever it reads must write back and
// read again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Kits/SystemShell/GameKit/GameKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Image paths resolve against a folder that holds no files, so any named image is refused.
    const std::string folder = "/nonexistent-quellin-fuzz";
    plat::gk::FileContents contents;
    std::string error;
    if (!plat::gk::ReadGameCenterFile(text, "gamecenter.json", folder, contents, &error))
    {
        if (error.rfind("gamecenter.json: ", 0) != 0)
            std::abort();
        return 0;
    }
    const std::string written = plat::gk::WriteGameCenterFile(contents, folder);
    plat::gk::FileContents again;
    if (!plat::gk::ReadGameCenterFile(written, "gamecenter.json", folder, again, &error))
        std::abort();
    if (plat::gk::WriteGameCenterFile(again, folder) != written)
        std::abort();
    return 0;
}
