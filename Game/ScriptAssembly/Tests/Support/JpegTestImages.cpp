#include "Game/ScriptAssembly/Tests/Support/JpegTestImages.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"

namespace JpegTest
{
namespace
{
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
} // namespace

RgbImage MakeFixture(int32_t width, int32_t height, uint32_t seed)
{
    RgbImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            uint8_t* p = &image.rgb[(size_t(y) * width + x) * 3];
            if (y < height / 3) // gradients
            {
                p[0] = uint8_t(x * 255 / (width - 1));
                p[1] = uint8_t(y * 255 / (height / 3));
                p[2] = uint8_t(255 - x * 255 / (width - 1));
            }
            else if (y < 2 * height / 3) // hard-edged blocks and stripes
            {
                const bool on = ((x / 13) + (y / 9)) % 2 == 0;
                p[0] = on ? 250 : 5;
                p[1] = (x % 7) < 3 ? 200 : 30;
                p[2] = on ? 20 : 235;
            }
            else // noise
            {
                p[0] = uint8_t(next());
                p[1] = uint8_t(next());
                p[2] = uint8_t(next());
            }
        }
    return image;
}

scriptrt::Ref<QuellinEngine::Texture2D> ToTexture(const RgbImage& image)
{
    using namespace Game::ScriptAssembly;
    Ref<Texture2D> texture =
        Texture2D::New(image.width, image.height, int32_t(QuellinEngine::TextureFormat::RGBA32), false);
    Ref<Array<Color>> pixels = Array<Color>::New(int64_t(image.width) * image.height);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
        {
            const uint8_t* p = &image.rgb[(size_t(y) * image.width + x) * 3];
            (*pixels)[int64_t(image.height - 1 - y) * image.width + x] =
                Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1);
        }
    texture->SetPixels(pixels);
    return texture;
}

bool Decode(const uint8_t* data, size_t size, RgbImage& out)
{
    out = RgbImage();
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = &OnError;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&info);
        out = RgbImage();
        return false;
    }
    jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = int32_t(info.output_width);
    out.height = int32_t(info.output_height);
    out.rgb.resize(size_t(out.width) * out.height * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = &out.rgb[size_t(info.output_scanline) * out.width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    const bool clean = errors.base.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return clean;
}

std::vector<uint8_t> EncodeWithLibjpeg(const RgbImage& image, int32_t quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = JDCT_FLOAT;
    for (int i = 0; i < 3; ++i)
    {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<uint8_t*>(&image.rgb[size_t(info.next_scanline) * image.width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

double MeanAbsoluteDifference(const RgbImage& a, const RgbImage& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / double(a.rgb.size());
}

int32_t MaxChannelDifference(const RgbImage& a, const RgbImage& b)
{
    int32_t most = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        most = std::max(most, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return most;
}

double Psnr(const RgbImage& a, const RgbImage& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
    {
        const double d = double(a.rgb[i]) - double(b.rgb[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.rgb.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

ByteVector EncodeWithEncoder(scriptrt::Ref<QuellinEngine::Texture2D> texture, float quality)
{
    using namespace Game::ScriptAssembly;
    Ref<JpegEncoder> encoder = JpegEncoder::New(texture, quality);
    encoder->Join();
    Ref<Array<uint8_t>> bytes = encoder->GetBytes();
    if (!bytes)
        return {};
    return std::vector<uint8_t>(bytes->data(), bytes->data() + bytes->get_Length());
}
} // namespace JpegTest
