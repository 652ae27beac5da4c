#pragma once
// PngDecoder: PNG images through libpng into RGBA32, ARGB32 or BGRA32 pixels (palettes,
// transparency, grey and 16-bit channels expanded to 8-bit RGBA; images without alpha get 255).
// A read that comes up short raises the libpng error "Read Error", which GetLibraryMessage keeps.
//
//     PngDecoder decoder;
//     decoder.Open(&reader, &MemoryImageReader::Read);
//     decoder.Decode(pixels, width * 4, true, kTexFormatARGB32);

#include <string>

#include "Runtime/Textures/Codecs/ImageDecoder.h"

struct png_struct_def;
struct png_info_def;

class PngDecoder : public ImageDecoder
{
public:
    PngDecoder() = default;
    ~PngDecoder() override;

    void ReadHeader() override;
    void Decode(void* destination, int32_t rowBytes, bool flipRows, int32_t textureFormat) override;

    // Before Open. Set: a chunk with a checksum error, critical or not, fails the read; clear (the
    // default): its data is used.
    void SetCheckChecksums(bool check) { m_CheckChecksums = check; }
    // The last error libpng raised ("" when none).
    const std::string& GetLibraryMessage() const { return m_LibraryMessage; }

private:
    void Fail();
    void DestroyStructures();
    static void ReadCallback(png_struct_def* png, unsigned char* data, size_t length);
    static void ErrorCallback(png_struct_def* png, const char* message);
    static void WarningCallback(png_struct_def* png, const char* message);

    png_struct_def* m_Png = nullptr;
    png_info_def* m_Info = nullptr;
    bool m_CheckChecksums = false;
    std::string m_LibraryMessage;
};
