// Display surfaces on a surfaceless OpenGL ES 3 context (llvmpipe).
//
// Row 1: the present of a 640 x 360 target into a 1280 x 720 system renderbuffer through
// BlitToSystemBuffer (the clear, the blit program's quad, the GL state put back), against a clear
// and glBlitFramebuffer of the same rectangles with linear filtering in the same context. Each
// iteration waits for the GPU (glFinish), so both measure the drawing, not the queueing.
//
// Row 2: 10,000 per-tick checks of a record that recreate nothing (RecreateSurfaceGLES with the
// parameters it was made with), against comparing the same six parameters and the drawable size
// in a plain loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "Classes/DisplaySurfaceGLES.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/UIKit/View.h"

namespace
{
constexpr int32_t kSystemWidth = 1280, kSystemHeight = 720;
constexpr int32_t kTargetWidth = 640, kTargetHeight = 360;
constexpr int32_t kChecks = 10000;

template<typename F>
F Fn(const char* name)
{
    return reinterpret_cast<F>(plat::GLContext::getProcAddress(name));
}

struct Bench
{
    std::shared_ptr<plat::GLContext> context;
    std::shared_ptr<plat::View> view;
    QuellinDisplaySurfaceGLES surface{};
    RenderingSurfaceParams params = {0, kTargetWidth, kTargetHeight, 0, 0, 0};
    bool ready = false;

    Bench()
    {
        context = plat::GLContext::create(3);
        if (!context || !plat::GLContext::setCurrentContext(context.get()))
        {
            std::fprintf(stderr, "bench_displaysurfaces: no OpenGL ES 3 context\n");
            return;
        }
        InitRenderingGLES(apiOpenGLES3);
        view = std::make_shared<plat::View>(plat::Rect{0, 0, double(kSystemWidth), double(kSystemHeight)});
        view->setContentScaleFactor(1);
        surface.layer = &view->layer();
        surface.context = context;
        surface.renderingAPI = apiOpenGLES3;
        RecreateSurfaceGLES(surface, params);
        ready = surface.targetFramebuffer != 0 && GetBlitProgramGLES(surface) != 0;
    }
    ~Bench()
    {
        if (!ready && !context)
            return;
        DestroySurfaceGLES(surface);
        ReleaseBlitProgramGLES();
        plat::GLContext::setCurrentContext(nullptr);
    }
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

void BM_PresentThroughBlitToSystemBuffer(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.ready)
    {
        state.SkipWithError("no record");
        return;
    }
    static auto finish = Fn<void (*)()>("glFinish");
    for (auto _ : state)
    {
        BlitToSystemBuffer(bench.surface);
        finish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentThroughBlitToSystemBuffer)->UseRealTime();

void BM_GlBlitFramebufferLinear(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.ready)
    {
        state.SkipWithError("no record");
        return;
    }
    static auto bind = Fn<void (*)(uint32_t, uint32_t)>("glBindFramebuffer");
    static auto clearColor = Fn<void (*)(float, float, float, float)>("glClearColor");
    static auto clear = Fn<void (*)(uint32_t)>("glClear");
    static auto blit =
        Fn<void (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t)>(
            "glBlitFramebuffer");
    static auto finish = Fn<void (*)()>("glFinish");
    for (auto _ : state)
    {
        bind(0x8CA8 /* read */, bench.surface.targetFramebuffer);
        bind(0x8CA9 /* draw */, bench.surface.systemFramebuffer);
        clearColor(0, 0, 0, 0);
        clear(0x4000);
        blit(0, 0, kTargetWidth, kTargetHeight, 0, 0, kSystemWidth, kSystemHeight, 0x4000, 0x2601 /* linear */);
        finish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlBlitFramebufferLinear)->UseRealTime();

void BM_RecreationChecksThatRecreateNothing(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.ready)
    {
        state.SkipWithError("no record");
        return;
    }
    int64_t rebuilt = 0;
    for (auto _ : state)
        for (int32_t i = 0; i < kChecks; ++i)
        {
            const SurfaceRecreation done = RecreateSurfaceGLES(bench.surface, bench.params);
            rebuilt += done.system || done.target || done.depth || done.engine;
        }
    if (rebuilt != 0)
        state.SkipWithError("a check recreated something");
    state.SetItemsProcessed(state.iterations() * kChecks);
}
BENCHMARK(BM_RecreationChecksThatRecreateNothing)->UseRealTime();

void BM_PlainParameterComparisons(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.ready)
    {
        state.SkipWithError("no record");
        return;
    }
    const QuellinDisplaySurfaceGLES& s = bench.surface;
    int64_t changed = 0;
    for (auto _ : state)
        for (int32_t i = 0; i < kChecks; ++i)
        {
            // Read through a volatile pointer each time, so the compare is not hoisted out of the loop.
            const RenderingSurfaceParams* volatile params = &bench.params;
            const RenderingSurfaceParams& p = *params;
            const plat::Size size = s.layer->pixelSize();
            changed += s.systemWidth != uint32_t(size.width) || s.systemHeight != uint32_t(size.height) ||
                       s.targetWidth != uint32_t(p.renderWidth) || s.targetHeight != uint32_t(p.renderHeight) ||
                       s.sampleCount != p.sampleCount || s.srgb != p.srgb || s.noDepthStencil != p.noDepthStencil ||
                       s.useTextureCache != p.useTextureCache;
        }
    benchmark::DoNotOptimize(changed);
    state.SetItemsProcessed(state.iterations() * kChecks);
}
BENCHMARK(BM_PlainParameterComparisons)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
