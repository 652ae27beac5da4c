// The game's look, built from its text. Goal: modelling every parametric model of Content/models
// (JSON read, shapes made, placed and merged into their slots' arrays) within 3x of writing the
// same vertex and index arrays with plain loops into std::vectors (BM_ModelAllContentModels against
// BM_PlainArraysOfTheSameSize).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Tools/ContentBuilder/ModelSource.h"

namespace
{
namespace fs = std::filesystem;

struct Source
{
    std::string where, text;
};

const std::vector<Source>& Sources()
{
    static const std::vector<Source> sources = [] {
        std::vector<Source> out;
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUELLIN_CONTENT_SOURCES) / "models"))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
            {
                std::ifstream in(entry.path(), std::ios::binary);
                out.push_back({entry.path().string(), std::string(std::istreambuf_iterator<char>(in), {})});
            }
        std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.where < b.where; });
        return out;
    }();
    return sources;
}

// What the models make, made once: the sizes the plain loops write.
const std::vector<ModelGeometry>& Made()
{
    static const std::vector<ModelGeometry> made = [] {
        std::vector<ModelGeometry> out;
        for (const Source& source : Sources())
        {
            ModelGeometry geometry;
            if (!MakeModelGeometry(source.text, source.where, geometry).empty())
                std::abort();
            out.push_back(std::move(geometry));
        }
        return out;
    }();
    return made;
}

void BM_ModelAllContentModels(benchmark::State& state)
{
    const std::vector<Source>& sources = Sources();
    size_t vertices = 0;
    for (auto _ : state)
        for (const Source& source : sources)
        {
            ModelGeometry geometry;
            const std::string error = MakeModelGeometry(source.text, source.where, geometry);
            benchmark::DoNotOptimize(error);
            vertices += geometry.positions.size() / 3;
            benchmark::DoNotOptimize(geometry.positions.data());
        }
    state.counters["models"] = double(sources.size());
    state.counters["vertices/s"] = benchmark::Counter(double(vertices), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModelAllContentModels)->Unit(benchmark::kMicrosecond);

// The same arrays, each value written by a plain loop from its index.
void BM_PlainArraysOfTheSameSize(benchmark::State& state)
{
    const std::vector<ModelGeometry>& made = Made();
    for (auto _ : state)
        for (const ModelGeometry& model : made)
        {
            ModelGeometry geometry;
            const size_t count = model.positions.size() / 3;
            for (size_t v = 0; v < count; ++v)
            {
                const float f = float(v);
                geometry.positions.insert(geometry.positions.end(), {f, f * 0.5f, f * 0.25f});
                geometry.normals.insert(geometry.normals.end(), {0.0f, 1.0f, 0.0f});
                geometry.uv.insert(geometry.uv.end(), {f * 0.1f, f * 0.2f});
            }
            for (const std::vector<uint32_t>& slot : model.slots)
            {
                std::vector<uint32_t> indices;
                for (size_t i = 0; i < slot.size(); ++i)
                    indices.push_back(uint32_t(i % count));
                geometry.slots.push_back(std::move(indices));
            }
            benchmark::DoNotOptimize(geometry.positions.data());
            benchmark::DoNotOptimize(geometry.slots.data());
        }
}
BENCHMARK(BM_PlainArraysOfTheSameSize)->Unit(benchmark::kMicrosecond);
} // namespace
