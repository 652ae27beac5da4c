// The legacy networking's packing, each against a plain reference doing the same essential work
// in the same run:
// - 100,000 mixed values (bools, 16- and 32-bit integers, floats, compressed view identifiers)
//   onto netkit::BitStream, against a byte-buffer writer storing the same values big-endian with
//   bools as bytes. Goal: time <= 2x the reference.
// - NetworkView::PackState of 200 observed transforms in delta mode with a tenth changed, against
//   the same values packed with change bits against the previous arrays by a plain loop over the
//   bit stream. Goal: time <= 1.5x the reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Kits/NetworkingKit/BitStream.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/StatePacker.h"

namespace
{
constexpr int kValues = 100000;

struct Mixed
{
    std::vector<uint8_t> kinds;
    std::vector<uint32_t> words;
};

const Mixed& Values()
{
    static const Mixed mixed = [] {
        Mixed m;
        uint32_t seed = 12345;
        for (int i = 0; i < kValues; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            m.kinds.push_back(static_cast<uint8_t>(seed >> 29) % 5);
            m.words.push_back(seed & 0x3FFF);
        }
        return m;
    }();
    return mixed;
}

void BitStreamMixedValues(benchmark::State& state)
{
    const Mixed& m = Values();
    for (auto _ : state)
    {
        netkit::BitStream s;
        for (int i = 0; i < kValues; ++i)
        {
            const uint32_t w = m.words[i];
            switch (m.kinds[i])
            {
                case 0: s.Write((w & 1) != 0); break;
                case 1: s.Write(static_cast<uint16_t>(w)); break;
                case 2: s.Write(w); break;
                case 3: s.Write(static_cast<float>(w) * 0.5f); break;
                default: WriteCompressedViewID(NetworkViewID::Allocated(w), s); break;
            }
        }
        benchmark::DoNotOptimize(s.Data());
    }
}
BENCHMARK(BitStreamMixedValues)->Unit(benchmark::kMicrosecond);

void PlainByteWriterMixedValues(benchmark::State& state)
{
    const Mixed& m = Values();
    for (auto _ : state)
    {
        std::vector<uint8_t> out;
        auto put = [&out](uint32_t v, int bytes) {
            for (int b = bytes - 1; b >= 0; --b)
                out.push_back(static_cast<uint8_t>(v >> (8 * b)));
        };
        for (int i = 0; i < kValues; ++i)
        {
            const uint32_t w = m.words[i];
            switch (m.kinds[i])
            {
                case 0: out.push_back(static_cast<uint8_t>(w & 1)); break;
                case 1: put(w, 2); break;
                case 2: put(w, 4); break;
                case 3:
                {
                    const float f = static_cast<float>(w) * 0.5f;
                    uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    put(bits, 4);
                    break;
                }
                default: put(0x4000u | w, 2); break;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(PlainByteWriterMixedValues)->Unit(benchmark::kMicrosecond);

// ---- Transforms in delta mode ---------------------------------------------------------------------

constexpr int kViews = 200;

struct Scene
{
    std::vector<NetworkView*> views;
    std::vector<Transform*> transforms;
    std::vector<std::vector<uint8_t>> previous;
};

Scene& Views()
{
    static Scene scene = [] {
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        options.graphicsDevice = false;
        StartBenchEngine(options);
        NetworkManager* net = static_cast<NetworkManager*>(
            Object::Produce(TypeOf<NetworkManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kNetworkManager, net);
        Scene s;
        for (int i = 0; i < kViews; ++i)
        {
            GameObject* go = CreateGameObjectWithComponentList("V", true, 0, "Transform", "NetworkView", nullptr);
            NetworkView* view = go->QueryComponent<NetworkView>();
            view->SetViewID(NetworkViewID::Scene(static_cast<uint32_t>(i + 1)));
            Transform* t = go->QueryComponent<Transform>();
            view->SetObserved(t);
            t->SetLocalPosition(Vector3f(float(i), 1, 2));
            s.views.push_back(view);
            s.transforms.push_back(t);
            netkit::BitStream stream;
            std::vector<uint8_t> state;
            view->PackState(stream, nullptr, 0, &state, 127);
            s.previous.push_back(state);
        }
        // A tenth moves.
        for (int i = 0; i < kViews; i += 10)
            s.transforms[i]->SetLocalPosition(Vector3f(float(i), 3, 2));
        return s;
    }();
    return scene;
}

void PackStateOfTransforms(benchmark::State& state)
{
    Scene& scene = Views();
    netkit::BitStream stream;
    std::vector<uint8_t> next;
    for (auto _ : state)
    {
        for (int i = 0; i < kViews; ++i)
        {
            next.clear();
            const std::vector<uint8_t>& prev = scene.previous[i];
            benchmark::DoNotOptimize(
                scene.views[i]->PackState(stream, prev.data(), static_cast<int>(prev.size()), &next, 127));
        }
    }
}
BENCHMARK(PackStateOfTransforms)->Unit(benchmark::kMicrosecond);

void PlainDeltaLoopOfTransforms(benchmark::State& state)
{
    Scene& scene = Views();
    netkit::BitStream stream;
    std::vector<uint8_t> next;
    for (auto _ : state)
    {
        for (int i = 0; i < kViews; ++i)
        {
            // The same message head and values: position, rotation, scale against the previous
            // floats, a change bit each.
            stream.Reset();
            stream.Write(uint8_t(27));
            stream.Write(static_cast<uint64_t>(netkit::TimeMs()));
            stream.Write(uint8_t(127));
            WriteCompressedViewID(scene.views[i]->GetViewID(), stream);
            const Transform& t = *scene.transforms[i];
            const Vector3f p = t.GetLocalPosition();
            const Quaternionf r = t.GetLocalRotation();
            const Vector3f s = t.GetLocalScale();
            const float values[10] = {p.x, p.y, p.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z};
            const float deltas[10] = {1e-5f, 1e-5f, 1e-5f, 1e-4f, 1e-4f, 1e-4f, 1e-4f, 1e-5f, 1e-5f, 1e-5f};
            const std::vector<uint8_t>& prev = scene.previous[i];
            next.clear();
            next.resize(40);
            bool changed = false;
            for (int k = 0; k < 10; ++k)
            {
                float before;
                std::memcpy(&before, prev.data() + 4 * k, 4);
                const bool same = std::fabs(values[k] - before) <= deltas[k];
                stream.WriteBit(!same);
                const float kept = same ? before : values[k];
                if (!same)
                {
                    stream.Write(values[k]);
                    changed = true;
                }
                std::memcpy(next.data() + 4 * k, &kept, 4);
            }
            benchmark::DoNotOptimize(changed);
        }
    }
}
BENCHMARK(PlainDeltaLoopOfTransforms)->Unit(benchmark::kMicrosecond);
} // namespace
