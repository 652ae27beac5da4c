#pragma once
// The suite runs every benchmark program once (ctest -L bench-smoke) with QUELLIN_BENCH_SMOKE=1 in
// its environment. A benchmark whose one iteration plays thousands of frames in the player program,
// or that fixes many iterations, takes its smoke size then: the same code runs on fewer frames or
// iterations, and its figures mean nothing. Measuring runs (make bench, make bench-report) never
// set it.
//
//     constexpr int kFrames = 8000;
//     const int frames = BenchSmokeRun() ? 300 : kFrames;
//     BENCHMARK(BM_Startup)->Iterations(BenchSmokeRun() ? 1 : 20);
#include <cstdlib>

inline bool BenchSmokeRun()
{
    static const bool smoke = [] {
        const char* value = std::getenv("QUELLIN_BENCH_SMOKE");
        return value != nullptr && value[0] != '\0' && value[0] != '0';
    }();
    return smoke;
}
