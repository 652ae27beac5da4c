#include "Runtime/Textures/Codecs/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// The most libpng may allocate at once: rows of the widest image are 128 KiB, so only a chunk's
// claimed length could ask for more, and no metadata worth keeping needs more.
const size_t kMaxPngAllocation = 8u << 20;
// Text, palette suggestions and unknown chunks kept at most.
const png_uint_32 kMaxPngAncillaryChunks = 128;

png_voidp LimitedMalloc(png_structp, png_alloc_size_t size)
{
    // libpng reports a chunk longer than its limit only as a warning and then allocates (and
    // zeroes) the claimed length: refusing here is what keeps a tiny file from costing gigabytes.
    if (size > kMaxPngAllocation)
        return nullptr;
    return std::malloc(size);
}

void LimitedFree(png_structp, png_voidp memory)
{
    std::free(memory);
}

// The steps that call libpng live in functions whose frames hold no object with a destructor:
// a libpng error longjmps back to their setjmp.

bool ReadInfo(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int bitDepth, colorType;
    png_get_IHDR(png, info, width, height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    return true;
}

// Sets the transformations that give 8-bit pixels in the format; false on a libpng error or a
// format PNGs are not decoded into.
bool SetTransforms(png_structp png, png_infop info, int32_t format, size_t* outputRowBytes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_uint_32 width, height;
    int bitDepth, colorType;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    switch (format)
    {
        case kTexFormatBGRA32:
            png_set_bgr(png);
            if (!hasAlpha)
                png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
            break;
        case kTexFormatARGB32:
            if (!hasAlpha)
                png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
            png_set_swap_alpha(png);
            break;
        case kTexFormatRGBA32:
            if (!hasAlpha)
                png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
            break;
        default: return false;
    }
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8)
        png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows, png_uint_32 height, size_t* outputRowBytes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *outputRowBytes = png_get_rowbytes(png, info);
    if (*outputRowBytes > static_cast<size_t>(png_get_image_width(png, info)) * 4)
        return false; // a transformation left pixels wider than the destination's
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, height);
    png_read_end(png, nullptr);
    return true;
}
} // namespace

PngDecoder::~PngDecoder()
{
    DestroyStructures();
}

void PngDecoder::DestroyStructures()
{
    if (m_Png)
    {
        png_structp png = m_Png;
        png_infop info = m_Info;
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    m_Png = nullptr;
    m_Info = nullptr;
}

void PngDecoder::Fail()
{
    SetError();
    DestroyStructures();
}

void PngDecoder::ReadCallback(png_struct_def* png, unsigned char* data, size_t length)
{
    PngDecoder* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
    if (self->ReadStream(data, length) < length)
        png_error(png, "Read Error");
}

void PngDecoder::ErrorCallback(png_struct_def* png, const char* message)
{
    PngDecoder* self = static_cast<PngDecoder*>(png_get_error_ptr(png));
    if (self)
        self->m_LibraryMessage = message ? message : "";
    png_longjmp(png, 1);
}

void PngDecoder::WarningCallback(png_struct_def*, const char*)
{
}

void PngDecoder::ReadHeader()
{
    if (m_Error)
        return;
    DestroyStructures();
    m_Png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, this, &ErrorCallback, &WarningCallback, this,
                                     &LimitedMalloc, &LimitedFree);
    if (!m_Png)
        return Fail();
    m_Info = png_create_info_struct(m_Png);
    if (!m_Info)
        return Fail();
    // libpng refuses larger headers itself, before it allocates rows; chunks claiming more than
    // any metadata needs are refused before they are allocated.
    png_set_user_limits(m_Png, kMaxDecodedImageSide, kMaxDecodedImageSide);
    png_set_chunk_malloc_max(m_Png, kMaxPngAllocation);
    png_set_chunk_cache_max(m_Png, kMaxPngAncillaryChunks);
    // Before the first chunk is read, so the setting holds for every chunk, the header's too.
    const int crcAction = m_CheckChecksums ? PNG_CRC_ERROR_QUIT : PNG_CRC_QUIET_USE;
    png_set_crc_action(m_Png, crcAction, crcAction);
    png_set_read_fn(m_Png, this, &ReadCallback);
    png_uint_32 width = 0, height = 0;
    if (!ReadInfo(m_Png, m_Info, &width, &height) || !AcceptableSize(width, height))
        return Fail();
    m_Width = width;
    m_Height = height;
}

void PngDecoder::Decode(void* destination, int32_t rowBytes, bool flipRows, int32_t textureFormat)
{
    if (m_Error || !m_Png)
        return;
    size_t outputRowBytes = 0;
    if (!DestinationFits(destination, rowBytes, 4) || !SetTransforms(m_Png, m_Info, textureFormat, &outputRowBytes))
        return Fail();
    png_bytepp rows =
        static_cast<png_bytepp>(LabeledMalloc(sizeof(png_bytep) * m_Height, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    for (uint32_t i = 0; i < m_Height; ++i)
        rows[i] = DestinationRow(destination, rowBytes, flipRows, i);
    const bool read = ReadRows(m_Png, m_Info, rows, m_Height, &outputRowBytes);
    LabeledFree(rows, kMemTempAlloc);
    if (!read)
        Fail();
}
