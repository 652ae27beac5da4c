#pragma once
// Test helpers of the procedural-texture kit: graphs built in code, and a rig that links a
// package and computes outputs with a counting allocator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Kits/ProceduralTextures/ProcTexGraph.h"
#include "Kits/ProceduralTextures/ProceduralTextures.h"

namespace proctextest
{
using namespace proctex;

// A graph with "$outputsize" (default log2 size 6: 64 x 64) and "$randomseed".
inline Graph MakeGraph(const std::string& name, int32_t log2Size = 6)
{
    Graph g;
    g.name = name;
    static uint32_t next = 0x100;
    Input size;
    size.id = ++next;
    size.name = "$outputsize";
    size.kind = kSubstanceKindInt2;
    size.type = kSubstanceInputInt2;
    size.defaults[0] = size.defaults[1] = uint32_t(log2Size);
    size.maximum[0] = size.maximum[1] = 11;
    size.clamp = 1;
    g.inputs.push_back(size);
    Input seed;
    seed.id = ++next;
    seed.name = "$randomseed";
    seed.kind = kSubstanceKindInt;
    seed.type = kSubstanceInputInt;
    g.inputs.push_back(seed);
    return g;
}

inline uint32_t NewId()
{
    static uint32_t next = 0x10000;
    return ++next;
}

inline uint32_t AddInput(Graph& g, const std::string& name, uint8_t kind, std::initializer_list<float> defaults = {})
{
    Input in;
    in.id = NewId();
    in.name = name;
    in.kind = kind;
    in.type = InternalType(kind);
    uint32_t c = 0;
    for (float v : defaults)
        in.defaults[c++] = TypeIsFloat(in.type) ? FloatBits(v) : uint32_t(int32_t(v));
    g.inputs.push_back(in);
    return uint32_t(g.inputs.size() - 1);
}

struct Setting
{
    const char* name;
    std::vector<float> values;
};

// Index of a new node; parameters by name (every component), the rest at their defaults.
inline uint32_t AddNode(Graph& g, NodeType type, uint16_t mode, std::vector<uint32_t> refs,
                        std::initializer_list<Setting> settings = {}, std::vector<Stop> stops = {})
{
    Node n;
    n.type = type;
    n.mode = mode;
    const NodeSchema& schema = Schema(type);
    refs.resize(schema.refCount, kNoNode);
    n.refs = refs;
    n.params.resize(ParamSlots(type));
    for (uint32_t p = 0; p < schema.paramCount; ++p)
        for (uint32_t c = 0; c < schema.params[p].components; ++c)
            n.params[ParamSlot(type, p) + c].value = schema.params[p].defaults[c];
    for (const Setting& s : settings)
    {
        bool found = false;
        for (uint32_t p = 0; p < schema.paramCount; ++p)
            if (std::strcmp(schema.params[p].name, s.name) == 0)
            {
                found = true;
                for (size_t c = 0; c < s.values.size(); ++c)
                    n.params[ParamSlot(type, p) + c].value = s.values[c];
            }
        EXPECT_TRUE(found) << s.name;
    }
    n.stops = std::move(stops);
    g.nodes.push_back(std::move(n));
    return uint32_t(g.nodes.size() - 1);
}

// Binds slot `slot` of node `node` to component `component` of input `input`.
inline void Bind(Graph& g, uint32_t node, uint32_t slot, uint32_t input, uint8_t component = 0, float scale = 1.0f,
                 float offset = 0.0f)
{
    Param& p = g.nodes[node].params[slot];
    p.bound = 1;
    p.input = input;
    p.component = component;
    p.scale = scale;
    p.offset = offset;
}

inline uint32_t AddOutput(Graph& g, const std::string& name, uint32_t node, ChannelMode channels = ChannelMode::Rgba,
                          uint8_t format = kSubstanceFormatRGBA8, uint32_t usage = kSubstanceUsageDiffuse)
{
    Output o;
    o.id = NewId();
    o.name = name;
    o.node = node;
    o.channels = channels;
    o.format = format;
    o.usage = usage;
    g.outputs.push_back(o);
    return o.id;
}

struct Delivered
{
    uint32_t id = 0;
    uint64_t descriptor = 0;
    std::vector<uint8_t> bytes;

    int32_t Width() const { return int32_t(descriptor & 0xFFFF); }
    int32_t Height() const { return int32_t((descriptor >> 16) & 0xFFFF); }
    int32_t Format() const { return int32_t((descriptor >> 32) & 0xFF); }
    int32_t Mips() const { return int32_t((descriptor >> 48) & 0xFF); }
    const uint8_t* Pixel(int32_t x, int32_t y) const
    {
        return bytes.data() + (size_t(y) * size_t(Width()) + size_t(x)) * 4;
    }
};

// Counts the engine's allocations; fails every allocation after `failAfter` when set.
struct Allocator
{
    std::mutex mutex;
    std::map<void*, size_t> live;
    long failAfter = -1;
    long made = 0;

    static void* Allocate(void* user, size_t size, size_t alignment)
    {
        Allocator& a = *static_cast<Allocator*>(user);
        std::lock_guard<std::mutex> lock(a.mutex);
        if (a.failAfter >= 0 && a.made >= a.failAfter)
            return nullptr;
        ++a.made;
        void* block =
            std::aligned_alloc(alignment, (std::max<size_t>(size, 1) + alignment - 1) / alignment * alignment);
        a.live[block] = size;
        return block;
    }
    static void Release(void* user, void* block)
    {
        Allocator& a = *static_cast<Allocator*>(user);
        std::lock_guard<std::mutex> lock(a.mutex);
        EXPECT_EQ(a.live.erase(block), 1u) << "a block the engine did not allocate, or freed twice";
        std::free(block);
    }
};

// Links a package (optionally with extra set-up on the linker handle) and computes on one
// engine handle. Delivered pixel blocks are copied and freed at once.
class Rig
{
public:
    Rig() = default;
    Rig(const Rig&) = delete;
    ~Rig() { Reset(); }

    void Reset()
    {
        if (handle)
        {
            EXPECT_EQ(SubstanceEngine::HandleRelease(handle), 0);
        }
        if (context)
        {
            EXPECT_EQ(SubstanceEngine::ContextRelease(context), 0);
        }
        if (linker)
            SubstanceLinker::HandleOpA(linker);
        if (linkerContext)
            SubstanceLinker::ContextRelease(linkerContext);
        handle = nullptr;
        context = nullptr;
        linker = nullptr;
        linkerContext = nullptr;
        EXPECT_TRUE(allocator.live.empty()) << allocator.live.size() << " engine blocks left";
    }

    void StartLinker()
    {
        ASSERT_EQ(SubstanceLinker::ContextInit(&linkerContext, kSubstanceLinkerApiVersion, kSubstanceLinkerPlatform),
                  0);
        ASSERT_EQ(SubstanceLinker::HandleInit(linkerContext, &linker), 0);
    }

    int32_t Push(const Package& package)
    {
        const std::vector<uint8_t> bytes = WriteAssembly(package);
        return substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size());
    }

    // Links the selected outputs (every output of the package when none given) and makes the handle.
    int32_t Link(const std::vector<uint32_t>& selected)
    {
        for (uint32_t id : selected)
        {
            const int32_t r = substanceLinkerHandleSelectOutputs(linker, kSubstanceSelectOutput, id);
            if (r != 0)
                return r;
        }
        const void* data = nullptr;
        size_t size = 0;
        int32_t r = substanceLinkerHandleLink(linker, &data, &size);
        if (r != 0)
            return r;
        linked.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        const SubstanceEngineCallbacks callbacks{this, &Allocator::Allocate, &Allocator::Release, &Rig::Deliver};
        if (context == nullptr)
        {
            r = SubstanceEngine::ContextInit(&context, &callbacks);
            if (r != 0)
                return r;
        }
        return substanceHandleInit(&handle, context, data, size, nullptr);
    }

    // Push, link and make the handle in one go; every output of the package by default.
    void Start(const Package& package, std::vector<uint32_t> selected = {})
    {
        StartLinker();
        ASSERT_EQ(Push(package), 0);
        if (selected.empty())
            for (const Graph& g : package.graphs)
                for (const Output& o : g.outputs)
                    selected.push_back(o.id);
        ASSERT_EQ(Link(selected), 0);
    }

    void Workers(int32_t count, uint64_t budget = 64ull << 20)
    {
        uint8_t block[kSubstanceResourcesSize] = {};
        for (int i = 0; i < 32; ++i)
            block[4 + i] = i < count ? 9 : 1;
        for (int i = 0; i < 8; ++i)
            block[72 + i] = uint8_t(budget >> (8 * i));
        ASSERT_EQ(SubstanceEngine::HandleOpB(handle, 0, block, nullptr, 0), 0);
    }

    int32_t InputIndex(uint32_t id)
    {
        for (uint32_t i = 0;; ++i)
        {
            SubstanceInputDesc desc;
            if (SubstanceEngine::HandleOpD(handle, i, &desc) != 0)
                return -1;
            if (desc.identifier == id)
                return int32_t(i);
        }
    }

    int32_t SetInts(uint32_t id, int32_t type, std::initializer_list<int32_t> values)
    {
        int32_t v[4] = {0, 0, 0, 0}, k = 0;
        for (int32_t x : values)
            v[k++] = x;
        const int32_t index = InputIndex(id);
        return index < 0 ? kSubstanceErrorUnknownIdentifier
                         : SubstanceEngine::HandleOpC(handle, 0, uint32_t(index), type, v, nullptr);
    }

    int32_t SetFloats(uint32_t id, int32_t type, std::initializer_list<float> values)
    {
        float v[4] = {0, 0, 0, 0};
        int k = 0;
        for (float x : values)
            v[k++] = x;
        const int32_t index = InputIndex(id);
        return index < 0 ? kSubstanceErrorUnknownIdentifier
                         : SubstanceEngine::HandleOpC(handle, 0, uint32_t(index), type, v, nullptr);
    }

    // Pushes the outputs, computes and answers what reached the callback, in order.
    std::vector<Delivered> Compute(const std::vector<uint32_t>& ids)
    {
        delivered.clear();
        EXPECT_EQ(SubstanceEngine::HandlePushOutputs(handle, kSubstancePushIdentifiers, ids.data(),
                                                     uint32_t(ids.size()), nullptr),
                  0);
        EXPECT_EQ(SubstanceEngine::HandleCompute(handle, 0), 0);
        return delivered;
    }

    Delivered ComputeOne(uint32_t id)
    {
        const std::vector<Delivered> d = Compute({id});
        EXPECT_EQ(d.size(), 1u);
        return d.empty() ? Delivered() : d[0];
    }

    uint64_t Evaluations()
    {
        uint64_t n = 0;
        EXPECT_EQ(SubstanceEngine::HandleNodeEvaluations(handle, &n), 0);
        return n;
    }

    static void Deliver(void* user, SubstanceHandle*, const SubstanceOutputData* output)
    {
        Rig& rig = *static_cast<Rig*>(user);
        Delivered d;
        d.id = output->outputId;
        d.descriptor = output->descriptor;
        const uint8_t* p = static_cast<const uint8_t*>(output->pixels);
        d.bytes.assign(p, p + output->size);
        Allocator::Release(&rig.allocator, output->pixels);
        rig.delivered.push_back(std::move(d));
        if (rig.onDeliver)
            rig.onDeliver();
    }

    Allocator allocator;
    SubstanceLinkerContext* linkerContext = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    SubstanceContext* context = nullptr;
    SubstanceHandle* handle = nullptr;
    std::vector<uint8_t> linked;
    std::vector<Delivered> delivered;
    std::function<void()> onDeliver;
};
} // namespace proctextest
