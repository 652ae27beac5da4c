#include "Runtime/Textures/Codecs/WritePNG.h"

#include <png.h>

#include <csetjmp>

#include "Runtime/Textures/TextureFormat.h"

namespace
{
struct PngOutput
{
    void* output;
    PngAppendFunction append;
};

void WriteCallback(png_structp png, png_bytep data, size_t length)
{
    PngOutput* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    out->append(out->output, data, length);
}

void FlushCallback(png_structp)
{
}

// Holds no object with a destructor: a libpng error longjmps back to the setjmp.
bool WriteImage(png_structp png, png_infop info, const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes,
                int colorType, PngOutput* out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, &WriteCallback, &FlushCallback);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t row = height - 1; row >= 0; --row)
        png_write_row(png, pixels + static_cast<size_t>(row) * static_cast<size_t>(rowBytes));
    png_write_end(png, nullptr);
    return true;
}
} // namespace

bool WritePNG(const void* pixels, int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* output,
              PngAppendFunction append)
{
    int colorType;
    int32_t bytesPerPixel;
    if (format == kTexFormatRGB24)
    {
        colorType = PNG_COLOR_TYPE_RGB;
        bytesPerPixel = 3;
    }
    else if (format == kTexFormatRGBA32)
    {
        colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        bytesPerPixel = 4;
    }
    else
        return false; // rows of other formats would be read as 4-byte pixels past their end
    if (!pixels || !append || width <= 0 || height <= 0 || width > 0x7FFFFFFF / bytesPerPixel ||
        rowBytes < width * bytesPerPixel)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    PngOutput out = {output, append};
    const bool written =
        WriteImage(png, info, static_cast<const uint8_t*>(pixels), width, height, rowBytes, colorType, &out);
    png_destroy_write_struct(&png, &info);
    return written;
}
