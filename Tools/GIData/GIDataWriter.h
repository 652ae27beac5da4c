#pragma once
// Writes real-time GI data files with the GI kit's own writers: the files of one lighting system
// and of one probe set, each named by its data key in the scene's GI data folder. Tests use it for
// fixtures and the render scenes (through quellin-gi-data) for the data their player loads; the
// game builds no GI data.
//
//     GISystemFiles system;
//     system.key = dataKey;                  // the mapping's radiosity hash
//     system.guid = inputSystemHash;
//     system.width = system.height = 8;
//     std::string error = WriteGISystemFiles(folder, system);

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/Hash128.h"

struct GISystemFiles
{
    Hash128 key;  // names the files
    Hash128 guid; // the system's own identifier (the input system hash)
    int32_t width = 4;
    int32_t height = 4;
    // Every output texel faces this way (texel (x, y) sits at (x, 0, y)).
    Vector3f normal = Vector3f(0, 1, 0);
    uint32_t rgb = 0xFF336699u; // the precomputed RGB texture's colour (0xAARRGGBB)
    // Kinds ("iws", "vis", "rsc", "caw", "rgb", "ecm") left out, for tests of missing files.
    std::vector<std::string> skip;
};

struct GIProbeSetFiles
{
    Hash128 key;
    Hash128 guid;
    // One per probe: where it sits (the file's record also holds a fourth word, 0).
    std::vector<Vector3f> positions;
};

// Empty on success, else why the files could not be written.
std::string WriteGISystemFiles(const std::string& folder, const GISystemFiles& system);
std::string WriteGIProbeSetFiles(const std::string& folder, const GIProbeSetFiles& probeSet);
// One file of a kind, named by the key, with the given bytes.
std::string WriteGIFile(const std::string& folder, const Hash128& key, const char* kind, const void* data, size_t size);
// 32 hex digits in stored byte order (as the engine prints hashes); false for anything else.
bool ParseGIHash(const std::string& text, Hash128& out);
// The description of a GI data set (JSON, see quellin-gi-data's usage) written into `dataFolder`.
std::string WriteGIDataFromDescription(const std::string& jsonText, const std::string& dataFolder);
