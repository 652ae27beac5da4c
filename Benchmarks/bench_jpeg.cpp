// The script assembly's JPEG encoder on a 1024 x 1024 photograph-like image at quality 75, from
// construction to its done flag (polled), against libjpeg-turbo compressing the same pixels from
// an RGB buffer at 75 with the float DCT, 4:4:4 sampling and the standard tables. libjpeg-turbo
// runs its scalar code (JSIMD_FORCENONE=1, set before its first call): the same essential work,
// one float DCT and one Huffman pass per block. The encoder also copies the texture's colours
// once, sleeps 5 ms before it starts and yields after every block.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/ScriptAssembly/JpegEncoder.h"
#include "ScriptAPI/Texture2D.h"

namespace
{
// Before any libjpeg-turbo call: its SIMD choice is made once, from the environment.
const int s_ScalarJpeg = setenv("JSIMD_FORCENONE", "1", 1);

constexpr int32_t kSize = 1024;

using Game::ScriptAssembly::JpegEncoder;
using QuellinEngine::Color;
using QuellinEngine::Texture2D;
using scriptrt::Ref;

struct Scene
{
    static inline std::vector<uint8_t> rgb; // rows from the top
    static inline Ref<Texture2D> texture;
};

// Sky, hills and a textured foreground: smooth gradients, soft and hard edges, fine noise.
void EnsureScene()
{
    static const bool made = [] {
        EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
        options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "GameScriptAssembly.dll"};
        StartBenchEngine(options);
        Scene::rgb.resize(size_t(kSize) * kSize * 3);
        uint32_t noise = 12345;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
            {
                noise = noise * 1664525u + 1013904223u;
                const float grain = float(noise >> 24) / 255.0f - 0.5f;
                const float hill = 520 + 90 * std::sin(x * 0.006f) + 40 * std::sin(x * 0.023f + 1.3f);
                float r, g, b;
                if (y < hill)
                {
                    const float t = y / hill;
                    r = 0.35f + 0.4f * t, g = 0.55f + 0.3f * t, b = 0.95f - 0.1f * t;
                }
                else
                {
                    const float t = (y - hill) / (kSize - hill);
                    const float field = 0.5f + 0.5f * std::sin(x * 0.05f + y * 0.02f);
                    r = 0.25f + 0.2f * field + 0.15f * t + 0.12f * grain;
                    g = 0.45f + 0.15f * field - 0.1f * t + 0.12f * grain;
                    b = 0.15f + 0.1f * field + 0.08f * grain;
                }
                uint8_t* p = &Scene::rgb[(size_t(y) * kSize + x) * 3];
                p[0] = uint8_t(std::fmin(std::fmax(r, 0.0f), 1.0f) * 255);
                p[1] = uint8_t(std::fmin(std::fmax(g, 0.0f), 1.0f) * 255);
                p[2] = uint8_t(std::fmin(std::fmax(b, 0.0f), 1.0f) * 255);
            }
        Scene::texture = Texture2D::New(kSize, kSize, int32_t(QuellinEngine::TextureFormat::RGBA32), false);
        Ref<scriptrt::Array<Color>> pixels = scriptrt::Array<Color>::New(int64_t(kSize) * kSize);
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
            {
                const uint8_t* p = &Scene::rgb[(size_t(y) * kSize + x) * 3];
                (*pixels)[int64_t(kSize - 1 - y) * kSize + x] = Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1);
            }
        Scene::texture->SetPixels(pixels);
        return true;
    }();
    (void)made;
}

// The scene's RGB rows through libjpeg-turbo's scalar float DCT at quality 75, 4:4:4, fixed tables;
// with `yieldPerBlock` the thread gives up its time slice once per 8 x 8 block, as the map
// encoder must. The encoded size.
unsigned long EncodeWithLibjpeg(uint8_t* rgb, bool yieldPerBlock)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = kSize;
    info.image_height = kSize;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    info.dct_method = JDCT_FLOAT;
    info.optimize_coding = FALSE;
    for (int i = 0; i < 3; ++i)
        info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = &rgb[size_t(info.next_scanline) * kSize * 3];
        jpeg_write_scanlines(&info, &row, 1);
        if (yieldPerBlock && info.next_scanline % 8 == 0)
            for (int32_t block = 0; block < kSize / 8; ++block)
                sched_yield();
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(out);
    return size;
}

void BM_JpegEncoder(benchmark::State& state)
{
    EnsureScene();
    size_t bytes = 0;
    for (auto _ : state)
    {
        Ref<JpegEncoder> encoder = JpegEncoder::New(Scene::texture, 75);
        while (!std::atomic_ref<bool>(encoder->done).load(std::memory_order_acquire))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        bytes = size_t(encoder->GetBytes()->get_Length());
        encoder->Join();
    }
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JpegEncoder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibjpegFloat444(benchmark::State& state)
{
    EnsureScene();
    (void)s_ScalarJpeg;
    unsigned long size = 0;
    for (auto _ : state)
    {
        size = EncodeWithLibjpeg(Scene::rgb.data(), false);
    }
    state.counters["bytes"] = double(size);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LibjpegFloat444)->Unit(benchmark::kMillisecond)->UseRealTime();

// libjpeg-turbo doing the duties the map export's encoder has besides coding: it reads the
// texture's pixels itself, waits its 5 ms before starting, and gives up its time slice once per
// 8 x 8 block so that the frame it shares the machine with stays smooth.
void BM_LibjpegWithTheEncodersDuties(benchmark::State& state)
{
    EnsureScene();
    std::vector<uint8_t> rgb(size_t(kSize) * kSize * 3);
    unsigned long size = 0;
    for (auto _ : state)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Ref<scriptrt::Array<Color>> pixels = Scene::texture->GetPixels();
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
            {
                const Color c = (*pixels)[int64_t(kSize - 1 - y) * kSize + x];
                uint8_t* p = &rgb[(size_t(y) * kSize + x) * 3];
                p[0] = uint8_t(std::fmin(std::fmax(c.r, 0.0f), 1.0f) * 255.0f + 0.5f);
                p[1] = uint8_t(std::fmin(std::fmax(c.g, 0.0f), 1.0f) * 255.0f + 0.5f);
                p[2] = uint8_t(std::fmin(std::fmax(c.b, 0.0f), 1.0f) * 255.0f + 0.5f);
            }
        size = EncodeWithLibjpeg(rgb.data(), true);
    }
    state.counters["bytes"] = double(size);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LibjpegWithTheEncodersDuties)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
