// Vertex-stream transform kernels against plain loops the compiler vectorises (no fused steps),
// in vertices per second, for 1,000 and 100,000 vertices.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/VectorKernels.h"

namespace
{
struct Stream
{
    std::vector<float> source; // position, normal, tangent: 10 floats per vertex
    std::vector<float> destination;
    Matrix4x4f matrix;
    size_t count;

    explicit Stream(size_t n) : source(n * 10), destination(n * 10), count(n)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> u(-10.0f, 10.0f);
        for (float& f : source)
            f = u(random);
        matrix.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), Vector3f(1.5f, 1.5f, 1.5f));
    }
};

// The reference loops get the compiler's full vectoriser (as at -O3) and AVX2, without fusing.
#define PLAIN_LOOP __attribute__((optimize("O3"), target("avx2"), noinline))

// Position only: source stride 40 bytes, packed 12-byte output.
PLAIN_LOOP void PlainPositions(const float* __restrict src, float* __restrict dst, const float* __restrict m, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const float* p = src + i * 10;
        float* o = dst + i * 3;
        o[0] = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
        o[1] = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        o[2] = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
    }
}

PLAIN_LOOP void PlainPositionsNormalsTangents(const float* __restrict src, float* __restrict dst,
                                              const float* __restrict m, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const float* p = src + i * 10;
        float* o = dst + i * 10;
        o[0] = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
        o[1] = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        o[2] = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
        o[3] = m[0] * p[3] + m[4] * p[4] + m[8] * p[5];
        o[4] = m[1] * p[3] + m[5] * p[4] + m[9] * p[5];
        o[5] = m[2] * p[3] + m[6] * p[4] + m[10] * p[5];
        o[6] = m[0] * p[6] + m[4] * p[7] + m[8] * p[8];
        o[7] = m[1] * p[6] + m[5] * p[7] + m[9] * p[8];
        o[8] = m[2] * p[6] + m[6] * p[7] + m[10] * p[8];
        o[9] = p[9];
    }
}

void BM_PlainLoop_Position(benchmark::State& state)
{
    Stream s(size_t(state.range(0)));
    for (auto _ : state)
    {
        PlainPositions(s.source.data(), s.destination.data(), s.matrix.m_Data, s.count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Kernel_Position(benchmark::State& state)
{
    Stream s(size_t(state.range(0)));
    TransformVertexStreamFunc kernel = GetTransformVertexStreamKernel(0, 0);
    for (auto _ : state)
    {
        kernel(s.source.data(), s.source.data() + s.count * 10, nullptr, &s.matrix, s.destination.data(), 40, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_PlainLoop_PositionNormalTangent(benchmark::State& state)
{
    Stream s(size_t(state.range(0)));
    for (auto _ : state)
    {
        PlainPositionsNormalsTangents(s.source.data(), s.destination.data(), s.matrix.m_Data, s.count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Kernel_PositionNormalTangent(benchmark::State& state)
{
    Stream s(size_t(state.range(0)));
    TransformVertexStreamFunc kernel = GetTransformVertexStreamKernel(2, 0);
    for (auto _ : state)
    {
        kernel(s.source.data(), s.source.data() + s.count * 10, nullptr, &s.matrix, s.destination.data(), 40,
               s.source.data() + 6);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Kernel_PositionNormalExtra8(benchmark::State& state)
{
    Stream s(size_t(state.range(0)));
    TransformVertexStreamFunc kernel = GetTransformVertexStreamKernel(1, 8);
    for (auto _ : state)
    {
        kernel(s.source.data(), s.source.data() + s.count * 10, s.source.data() + 6, &s.matrix, s.destination.data(),
               40, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
}

BENCHMARK(BM_PlainLoop_Position)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Kernel_Position)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PlainLoop_PositionNormalTangent)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Kernel_PositionNormalTangent)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Kernel_PositionNormalExtra8)->Arg(1000)->Arg(100000);
