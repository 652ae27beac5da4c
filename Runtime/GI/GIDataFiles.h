#pragma once
// GI data files: one object per file in a scene's GI data folder, named by the object's hash in
// a sub-folder of its first two hex digits, with the file kind (and for some kinds a platform
// tag) as extension; and the engine's own image buffer object (the per-texel label map, "ecm").
//
//     std::string name = GetGIFileName(hash, "rsc");   // "00/00112233...eeff.rsc"
//     FileAccessor file;
//     if (OpenGIFile(file, folder, name.c_str(), false))
//         ...                                           // read through a QuellinGeoStream
//
// Opening falls back once: a folder "archive:/x/GI/level" that lacks the file is tried as
// "archive:/x/Lightmaps".

#include <cstdint>
#include <string>

#include "Runtime/Core/Utilities/Hash128.h"

#include "Kits/GI/Geo.h"

class FileAccessor;

// The GI kit's message handler for the engine (Geo::SetMessageHandler at module start-up): kit
// errors and warnings become engine log errors and warnings, other kit text a console line.
void LogGIKitMessage(Geo::MessageType type, const char* text);

// The hash as 32 lower-case hex digits, bytes in stored order.
std::string GIHashToString(const Hash128& hash);
// Sub-folder, "/", the 32 digits, ".", the kind.
std::string GetGIFileName(const Hash128& hash, const char* kind);
// 0 "ref", 1 "sse", 2-4 "nil", 5 "neo"; above 5 "nil"; -1 (and any other negative) "neo".
const char* GetGIPlatformTag(int32_t index);
// Opens folder + "/" + name for reading, then the fallback folder; logs
// "Failed opening GI file: '<name>'." unless silent.
bool OpenGIFile(FileAccessor& file, const char* folder, const char* name, bool silent);

// The per-texel label map: width x height 32-bit values. File form: int32 width, int32 height,
// then the values.
struct GIImage
{
    uint32_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
// Null when the record cannot be allocated; data only when width x height is positive (and
// then null as well when the values cannot be allocated).
GIImage* CreateGIImage(int32_t width, int32_t height);
// False when the stream cannot give the sizes or all the values the sizes ask for; the old
// data are freed first. A non-positive area reads as an empty image.
bool ReadGIImage(GIImage& image, Geo::IGeoStream& stream);
void DestroyGIImage(GIImage* image);
