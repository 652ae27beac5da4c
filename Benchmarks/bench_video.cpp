// Full-screen video benchmarks.
//
// Row 1: 300 frames of 320 x 240 (a key frame every 30, XOR deltas between) decoded through the
// platform kit's asset reader into pixel buffers, against zlib's inflate of the same deflated
// pictures and the XOR of each delta onto the previous picture in a plain loop. Items are frames.
//
// Row 2: 300 pictures of 320 x 240 made into GL textures through the texture cache and released
// (the cache flushed after each), against the same glGenTextures, glTexImage2D and
// glDeleteTextures calls made directly, on a surfaceless OpenGL ES context. Items are textures.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Classes/CVTextureCache.h"
#include "Kits/SystemShell/AVFoundation/Media.h"
#include "Kits/SystemShell/AVFoundation/MovieFile.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"

// The texture cache asks the shell for its rendering API: the benchmark runs it on OpenGL ES.
int32_t QuellinSelectedRenderingAPI()
{
    return 3;
}

mtl::Device* GetRenderingSurfaceObject()
{
    return nullptr;
}

namespace
{
constexpr uint32_t kWidth = 320, kHeight = 240, kFrames = 300, kKeyInterval = 30;

std::vector<uint8_t> Picture(uint32_t f)
{
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
            const bool square = x >= (f * 4) % kWidth && x < (f * 4) % kWidth + 40 && y >= 100 && y < 140;
            p[0] = uint8_t(x * 255 / kWidth);
            p[1] = uint8_t(y * 255 / kHeight);
            p[2] = square ? 255 : uint8_t(f);
            p[3] = 255;
        }
    return pixels;
}

struct Movie
{
    std::string path;
    std::vector<std::string> deflated; // each frame's picture as the file holds it
    std::shared_ptr<plat::URLAsset> asset;
};

const Movie& TheMovie()
{
    static Movie movie = [] {
        Movie m;
        m.path =
            (std::filesystem::temp_directory_path() / ("bench-video-" + std::to_string(getpid()) + ".qmov")).string();
        plat::MovieWriter writer(kWidth, kHeight, 30, 1);
        writer.setKeyInterval(kKeyInterval);
        std::vector<uint8_t> previous;
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            std::vector<uint8_t> picture = Picture(f);
            writer.addFrame(picture.data(), nullptr, 0);
            std::vector<uint8_t> plain = picture;
            if (f % kKeyInterval != 0)
                for (size_t i = 0; i < plain.size(); ++i)
                    plain[i] ^= previous[i];
            uLongf packed = compressBound(uLong(plain.size()));
            std::string bytes(packed, '\0');
            compress2(reinterpret_cast<Bytef*>(bytes.data()), &packed, plain.data(), uLong(plain.size()), 6);
            bytes.resize(packed);
            m.deflated.push_back(std::move(bytes));
            previous = std::move(picture);
        }
        writer.writeFile(m.path);
        m.asset = plat::URLAsset::create("file://" + m.path);
        m.asset->loadNow();
        std::filesystem::remove(m.path);
        return m;
    }();
    return movie;
}

void BM_AssetReaderDecode(benchmark::State& state)
{
    const Movie& movie = TheMovie();
    if (!movie.asset->isPlayable())
    {
        state.SkipWithError("the movie does not load");
        return;
    }
    const plat::AssetTrack track = movie.asset->tracksWithMediaType("vide")[0];
    for (auto _ : state)
    {
        std::unique_ptr<plat::AssetReader> reader = plat::AssetReader::create(movie.asset, nullptr);
        auto output =
            std::make_shared<plat::AssetReaderTrackOutput>(track, plat::AssetReaderTrackOutput::kPixelFormat32BGRA);
        reader->addOutput(output);
        reader->startReading();
        uint32_t frames = 0;
        while (std::shared_ptr<plat::SampleBuffer> sample = output->copyNextSampleBuffer())
        {
            benchmark::DoNotOptimize(sample->pixels->bgra.data());
            ++frames;
        }
        if (frames != kFrames)
            state.SkipWithError("frames missing");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_AssetReaderDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainInflateXor(benchmark::State& state)
{
    const Movie& movie = TheMovie();
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    for (auto _ : state)
    {
        std::vector<uint8_t> picture(bytes), delta(bytes);
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            const bool key = f % kKeyInterval == 0;
            std::vector<uint8_t>& target = key ? picture : delta;
            uLongf produced = uLongf(bytes);
            uncompress(target.data(), &produced, reinterpret_cast<const Bytef*>(movie.deflated[f].data()),
                       uLong(movie.deflated[f].size()));
            if (!key)
                for (size_t i = 0; i < bytes; ++i)
                    picture[i] ^= delta[i];
            // The reader hands each picture out in a buffer of its own.
            std::vector<uint8_t> handed = picture;
            benchmark::DoNotOptimize(handed.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_PlainInflateXor)->Unit(benchmark::kMillisecond)->UseRealTime();

struct GL
{
    void (*GenTextures)(int32_t, uint32_t*) = nullptr;
    void (*DeleteTextures)(int32_t, const uint32_t*) = nullptr;
    void (*BindTexture)(uint32_t, uint32_t) = nullptr;
    void (*TexImage2D)(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                       const void*) = nullptr;
    void (*TexParameteri)(uint32_t, uint32_t, int32_t) = nullptr;
    void (*Finish)() = nullptr;
};

std::shared_ptr<plat::GLContext> Context(GL& gl)
{
    static std::shared_ptr<plat::GLContext> context = plat::GLContext::create(3);
    if (!context || !plat::GLContext::setCurrentContext(context.get()))
        return nullptr;
    gl.GenTextures = reinterpret_cast<decltype(gl.GenTextures)>(plat::GLContext::getProcAddress("glGenTextures"));
    gl.DeleteTextures =
        reinterpret_cast<decltype(gl.DeleteTextures)>(plat::GLContext::getProcAddress("glDeleteTextures"));
    gl.BindTexture = reinterpret_cast<decltype(gl.BindTexture)>(plat::GLContext::getProcAddress("glBindTexture"));
    gl.TexImage2D = reinterpret_cast<decltype(gl.TexImage2D)>(plat::GLContext::getProcAddress("glTexImage2D"));
    gl.TexParameteri = reinterpret_cast<decltype(gl.TexParameteri)>(plat::GLContext::getProcAddress("glTexParameteri"));
    gl.Finish = reinterpret_cast<decltype(gl.Finish)>(plat::GLContext::getProcAddress("glFinish"));
    return context;
}

void BM_TextureCacheTextures(benchmark::State& state)
{
    GL gl;
    if (!Context(gl))
    {
        state.SkipWithError("no surfaceless OpenGL ES context");
        return;
    }
    void* cache = CreateCVTextureCache();
    plat::PixelBuffer buffer;
    buffer.width = kWidth;
    buffer.height = kHeight;
    buffer.bgra = Picture(1);
    state.counters["bgra"] = CVTextureCacheUsesBGRA(cache) ? 1 : 0;
    for (auto _ : state)
    {
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            void* texture = CreateTextureFromCVTextureCache(cache, &buffer, int32_t(kWidth), int32_t(kHeight));
            ReleaseCVTextureCacheTexture(texture);
            FlushCVTextureCache(cache);
        }
        gl.Finish();
    }
    ReleaseCVTextureCache(cache);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_TextureCacheTextures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectGlTextures(benchmark::State& state)
{
    GL gl;
    if (!Context(gl))
    {
        state.SkipWithError("no surfaceless OpenGL ES context");
        return;
    }
    // The same upload the cache makes on this context: BGRA where it is taken, else swizzled RGBA.
    void* cache = CreateCVTextureCache();
    const bool bgra = CVTextureCacheUsesBGRA(cache);
    ReleaseCVTextureCache(cache);
    std::vector<uint8_t> pixels = Picture(1);
    if (!bgra)
        for (size_t i = 0; i < pixels.size(); i += 4)
            std::swap(pixels[i], pixels[i + 2]);
    const uint32_t format = bgra ? 0x80E1 : 0x1908;
    for (auto _ : state)
    {
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            uint32_t name = 0;
            gl.GenTextures(1, &name);
            gl.BindTexture(0x0DE1, name);
            gl.TexImage2D(0x0DE1, 0, int32_t(format), int32_t(kWidth), int32_t(kHeight), 0, format, 0x1401,
                          pixels.data());
            gl.TexParameteri(0x0DE1, 0x2801, 0x2601);
            gl.TexParameteri(0x0DE1, 0x2800, 0x2601);
            gl.TexParameteri(0x0DE1, 0x2802, 0x812F);
            gl.TexParameteri(0x0DE1, 0x2803, 0x812F);
            gl.BindTexture(0x0DE1, 0);
            gl.DeleteTextures(1, &name);
        }
        gl.Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_DirectGlTextures)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
