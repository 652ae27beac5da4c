#include "Runtime/Textures/Codecs/Tests/CodecTestSupport.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace
{
void AppendPng(png_structp png, png_bytep data, size_t length)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// No object with a destructor lives in this frame (libpng longjmps on errors).
bool WritePngRows(png_structp png, png_infop info, const PngFixture* f, std::vector<uint8_t>* out, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, &AppendPng, nullptr);
    png_set_IHDR(png, info, f->width, f->height, f->bitDepth, f->colorType,
                 f->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!f->palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(f->palette.data()),
                     static_cast<int>(f->palette.size() / 3));
    if (!f->alphas.empty())
        png_set_tRNS(png, info, f->alphas.data(), static_cast<int>(f->alphas.size()), nullptr);
    if (f->gamma > 0.0)
        png_set_gAMA(png, info, f->gamma);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}
} // namespace

std::vector<uint8_t> EncodePng(const PngFixture& fixture)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const size_t rowBytes = fixture.rows.size() / static_cast<size_t>(fixture.height);
    std::vector<png_bytep> rows(static_cast<size_t>(fixture.height));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = const_cast<png_bytep>(fixture.rows.data() + i * rowBytes);
    if (!WritePngRows(png, info, &fixture, &out, rows.data()))
        std::abort();
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> EncodeJpeg(int32_t width, int32_t height, const std::vector<uint8_t>& rgb, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> EncodeProgressiveJpeg(int scans)
{
    std::vector<jpeg_scan_info> script;
    // One coefficient band at a time, first its top bit (Al 10, the most the encoder takes),
    // then each lower bit.
    for (int band = 0; band < 64; ++band)
        for (int bit = 10; bit >= 0; --bit)
        {
            jpeg_scan_info scan{};
            scan.comps_in_scan = 1;
            scan.component_index[0] = 0;
            scan.Ss = band;
            scan.Se = band;
            scan.Ah = bit == 10 ? 0 : bit + 1;
            scan.Al = bit;
            script.push_back(scan);
        }
    script.resize(std::min<size_t>(script.size(), size_t(scans)));

    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    info.scan_info = script.data();
    info.num_scans = static_cast<int>(script.size());
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> grey(64);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i * 4);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = grey.data() + size_t(info.next_scanline) * 8;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> WithJpegSides(std::vector<uint8_t> file, uint16_t width, uint16_t height)
{
    // A frame header: FF C0 (baseline) or FF C2 (progressive), length, precision, height, width.
    for (size_t i = 0; i + 8 < file.size(); ++i)
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2))
        {
            file[i + 5] = uint8_t(height >> 8);
            file[i + 6] = uint8_t(height);
            file[i + 7] = uint8_t(width >> 8);
            file[i + 8] = uint8_t(width);
            break;
        }
    return file;
}
