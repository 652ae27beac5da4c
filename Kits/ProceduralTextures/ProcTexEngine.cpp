// The render engine: handles on linked data, input values, the output queue, computation with a
// cache of node pictures keyed by a signature of everything a picture depends on, and delivery of
// encoded outputs through the caller's callbacks.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "Kits/ProceduralTextures/ProcTexInternal.h"
#include "Kits/ProceduralTextures/ProceduralTextures.h"

using namespace proctex;

struct SubstanceContext
{
    SubstanceEngineCallbacks callbacks{};
    WorkerPool pool;
    std::atomic<int32_t> handles{0};

    void* Allocate(size_t size, size_t alignment) const
    {
        return callbacks.allocate(callbacks.userData, size, alignment);
    }
    void Release(void* block) const
    {
        if (block != nullptr)
            callbacks.release(callbacks.userData, block);
    }
};

namespace
{
struct CachedPicture
{
    uint64_t signature = 0;
    Picture picture;
    size_t bytes = 0;
};

struct InputValue
{
    uint32_t bits[4] = {0, 0, 0, 0};
    ImageValue image;
    uint64_t imageVersion = 0;
};

uint64_t Mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

int32_t DefaultWorkers()
{
    const unsigned n = std::thread::hardware_concurrency();
    return int32_t(std::clamp(n == 0 ? 1u : n, 1u, 32u));
}
} // namespace

struct SubstanceHandle
{
    SubstanceContext* context = nullptr;
    Linked linked;
    std::vector<InputValue> values;
    std::vector<std::vector<CachedPicture>> cache; // per graph, per node
    std::vector<uint32_t> queue;
    std::vector<uint32_t> hinted;
    uint64_t budget = 64ull << 20;
    int32_t workers = DefaultWorkers();
    std::atomic<int32_t> computing{0};
    uint64_t evaluations = 0;
    uint64_t imageVersions = 0;

    ~SubstanceHandle()
    {
        for (std::vector<CachedPicture>& graph : cache)
            for (CachedPicture& c : graph)
                context->Release(c.picture.pixels);
        for (InputValue& v : values)
            context->Release(v.image.pixels);
    }

    const LinkedOutput* FindOutput(uint32_t id) const
    {
        for (const LinkedOutput& o : linked.outputs)
            if (o.id == id)
                return &o;
        return nullptr;
    }

    float ParamValue(const Param& p) const
    {
        if (!p.bound)
            return p.value;
        const LinkedInput& in = linked.inputs[p.input];
        const uint32_t bits = values[p.input].bits[p.component];
        const float v = TypeIsFloat(in.type) ? BitsFloat(bits) : float(int32_t(bits));
        return v * p.scale + p.offset;
    }

    void Size(const LinkedGraph& g, int32_t& width, int32_t& height) const
    {
        int32_t lw = g.fixedSize[0], lh = g.fixedSize[1];
        if (g.sizeInput >= 0)
        {
            lw = int32_t(values[size_t(g.sizeInput)].bits[0]);
            lh = int32_t(values[size_t(g.sizeInput)].bits[1]);
        }
        width = 1 << std::clamp(lw, 0, int32_t(kMaxLog2Size));
        height = 1 << std::clamp(lh, 0, int32_t(kMaxLog2Size));
    }

    int32_t Seed(const LinkedGraph& g) const
    {
        return g.seedInput >= 0 ? int32_t(values[size_t(g.seedInput)].bits[0]) : g.fixedSeed;
    }

    // Drops cached pictures, earliest nodes first, until the rest fit the budget.
    void ApplyBudget()
    {
        uint64_t total = 0;
        for (const std::vector<CachedPicture>& graph : cache)
            for (const CachedPicture& c : graph)
                total += c.bytes;
        if (budget == 0)
            return;
        for (std::vector<CachedPicture>& graph : cache)
            for (CachedPicture& c : graph)
            {
                if (total <= budget)
                    return;
                if (c.picture.pixels == nullptr)
                    continue;
                context->Release(c.picture.pixels);
                total -= c.bytes;
                c = CachedPicture();
            }
    }

    int32_t ComputeOutput(const LinkedOutput& output);
};

int32_t SubstanceHandle::ComputeOutput(const LinkedOutput& output)
{
    const LinkedGraph& g = linked.graphs[output.graph];
    std::vector<CachedPicture>& pictures = cache[output.graph];
    int32_t width, height;
    Size(g, width, height);
    const int32_t seed = Seed(g);

    std::vector<bool> needed(g.nodes.size(), false);
    for (const LinkedChannel& c : output.channels)
        if (c.node != kNoNode)
            needed[c.node] = true;
    for (size_t n = g.nodes.size(); n-- > 0;)
        if (needed[n])
            for (uint32_t r : g.nodes[n].refs)
                if (r != kNoNode)
                    needed[r] = true;

    // Signatures in node order: a node's picture depends on its settings, the size, the seed, its
    // image input and its references' signatures.
    std::vector<uint64_t> signatures(g.nodes.size(), 0);
    std::vector<float> params;
    for (size_t n = 0; n < g.nodes.size(); ++n)
    {
        if (!needed[n])
            continue;
        const Node& node = g.nodes[n];
        uint64_t s = Mix(Mix(Mix(0x5155454C4C494Eull, uint64_t(node.type)), node.mode),
                         (uint64_t(uint32_t(width)) << 32) | uint32_t(height));
        s = Mix(s, uint32_t(seed));
        for (const Param& p : node.params)
        {
            if (node.type == NodeType::Image)
                s = Mix(s, values[p.input].imageVersion);
            else
                s = Mix(s, FloatBits(ParamValue(p)));
        }
        for (const Stop& stop : node.stops)
        {
            s = Mix(s, FloatBits(stop.position));
            for (float c : stop.color)
                s = Mix(s, FloatBits(c));
        }
        for (uint32_t r : node.refs)
            s = Mix(s, r == kNoNode ? 0 : signatures[r]);
        signatures[n] = s;
    }

    const size_t pictureBytes = size_t(width) * size_t(height) * 4 * sizeof(float);
    std::vector<void*> scratchBlocks;
    bool scratchFailed = false;
    auto scratch = [&](size_t floats) -> float* {
        void* block = context->Allocate(floats * sizeof(float), 16);
        if (block == nullptr)
            scratchFailed = true;
        else
            scratchBlocks.push_back(block);
        return static_cast<float*>(block);
    };
    for (size_t n = 0; n < g.nodes.size(); ++n)
    {
        if (!needed[n])
            continue;
        CachedPicture& cached = pictures[n];
        if (cached.picture.pixels != nullptr && cached.signature == signatures[n])
            continue;
        if (cached.picture.pixels == nullptr || cached.bytes != pictureBytes)
        {
            context->Release(cached.picture.pixels);
            cached = CachedPicture();
            cached.picture.pixels = static_cast<float*>(context->Allocate(pictureBytes, 16));
            if (cached.picture.pixels == nullptr)
                return kSubstanceErrorOutOfMemory;
            cached.bytes = pictureBytes;
        }
        cached.picture.width = width;
        cached.picture.height = height;
        const Node& node = g.nodes[n];
        params.resize(node.params.size());
        const ImageValue* image = nullptr;
        for (size_t k = 0; k < node.params.size(); ++k)
            params[k] = node.type == NodeType::Image ? 0.0f : ParamValue(node.params[k]);
        if (node.type == NodeType::Image)
            image = &values[node.params[0].input].image;
        const Picture* refs[4] = {nullptr, nullptr, nullptr, nullptr};
        for (size_t k = 0; k < node.refs.size() && k < 4; ++k)
            if (node.refs[k] != kNoNode)
                refs[k] = &pictures[node.refs[k]].picture;
        scratchFailed = false;
        EvaluateNode(node, params.data(), refs, seed, image, cached.picture, context->pool, workers, scratch);
        for (void* block : scratchBlocks)
            context->Release(block);
        scratchBlocks.clear();
        if (scratchFailed)
        {
            context->Release(cached.picture.pixels);
            cached = CachedPicture();
            return kSubstanceErrorOutOfMemory;
        }
        cached.signature = signatures[n];
        ++evaluations;
    }

    // Compose the channels into RGBA 8-bit, build the mip chain and encode.
    std::vector<int32_t> widths{width}, heights{height};
    if (output.mipmaps)
        while (widths.back() > 1 || heights.back() > 1)
        {
            widths.push_back(std::max(widths.back() / 2, 1));
            heights.push_back(std::max(heights.back() / 2, 1));
        }
    size_t total = 0;
    for (size_t level = 0; level < widths.size(); ++level)
        total += LevelBytes(output.format, widths[level], heights[level]);
    uint8_t* pixels = static_cast<uint8_t*>(context->Allocate(total, 16));
    if (pixels == nullptr)
        return kSubstanceErrorOutOfMemory;
    std::vector<uint8_t> level(size_t(width) * size_t(height) * 4), next;
    // Each channel reads one channel of a node picture (stride 4) or a constant (stride 0).
    const float constants[2] = {1.0f, 0.0f};
    const float* sources[4];
    size_t strides[4];
    float lows[4], spans[4];
    for (int c = 0; c < 4; ++c)
    {
        const LinkedChannel& ch = output.channels[c];
        sources[c] = ch.node != kNoNode ? pictures[ch.node].picture.pixels + ch.channel : &constants[ch.channel - 4];
        strides[c] = ch.node != kNoNode ? 4 : 0;
        lows[c] = output.levels ? ch.low : 0.0f;
        spans[c] = output.levels ? ch.high - ch.low : 1.0f;
    }
    context->pool.ParallelRows(height, workers, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
            for (int c = 0; c < 4; ++c)
            {
                const size_t first = size_t(y) * size_t(width);
                const float* source = sources[c] + first * strides[c];
                uint8_t* out = level.data() + first * 4 + size_t(c);
                for (int32_t x = 0; x < width; ++x, source += strides[c], out += 4)
                {
                    float v = lows[c] + spans[c] * *source;
                    // NaN, which extreme parameters can reach, becomes 0.
                    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
                    *out = uint8_t(v * 255.0f + 0.5f);
                }
            }
    });
    size_t offset = 0;
    for (size_t l = 0; l < widths.size(); ++l)
    {
        if (l > 0)
        {
            next.resize(size_t(widths[l]) * size_t(heights[l]) * 4);
            Downsample(level.data(), widths[l - 1], heights[l - 1], next.data());
            level.swap(next);
        }
        EncodeLevel(output.format, level.data(), widths[l], heights[l], pixels + offset);
        offset += LevelBytes(output.format, widths[l], heights[l]);
    }
    SubstanceOutputData data;
    data.outputId = output.id;
    data.usage = output.usage;
    data.descriptor = uint64_t(uint16_t(width)) | (uint64_t(uint16_t(height)) << 16) | (uint64_t(output.format) << 32) |
                      (uint64_t(widths.size()) << 48);
    data.pixels = pixels;
    data.size = total;
    context->callbacks.output(context->callbacks.userData, this, &data);
    return kSubstanceSuccess;
}

namespace SubstanceEngine
{
int32_t ContextInit(SubstanceContext** context, const SubstanceEngineCallbacks* callbacks)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    *context = nullptr;
    if (callbacks == nullptr || callbacks->allocate == nullptr || callbacks->release == nullptr ||
        callbacks->output == nullptr)
        return kSubstanceErrorInvalidArgument;
    *context = new (std::nothrow) SubstanceContext();
    if (*context == nullptr)
        return kSubstanceErrorOutOfMemory;
    (*context)->callbacks = *callbacks;
    return kSubstanceSuccess;
}

int32_t ContextRelease(SubstanceContext* context)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (context->handles.load() > 0)
        return kSubstanceErrorBusy;
    delete context;
    return kSubstanceSuccess;
}

int32_t HandleOpD(SubstanceHandle* handle, uint32_t index, SubstanceInputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (index >= handle->linked.inputs.size())
        return kSubstanceErrorIndexOutOfRange;
    const LinkedInput& in = handle->linked.inputs[index];
    desc->identifier = in.id;
    desc->type = in.type;
    std::memcpy(desc->defaultValue.i, in.defaults, sizeof(in.defaults));
    return kSubstanceSuccess;
}

int32_t HandleOpC(SubstanceHandle* handle, uint32_t flags, uint32_t index, int32_t type, const void* value, void*)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (flags != 0 && flags != kSubstanceHint)
        return kSubstanceErrorUnknownOperation;
    if (index >= handle->linked.inputs.size())
        return kSubstanceErrorIndexOutOfRange;
    const LinkedInput& in = handle->linked.inputs[index];
    if (type != in.type)
        return kSubstanceErrorTypeMismatch;
    if (flags == kSubstanceHint)
        return kSubstanceSuccess;
    if (value == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (handle->computing.load() != 0)
        return kSubstanceErrorBusy;
    InputValue& v = handle->values[index];
    if (type == kSubstanceInputImage)
    {
        const SubstanceImageDesc& image = *static_cast<const SubstanceImageDesc*>(value);
        if (image.width <= 0 || image.height <= 0 || image.width > 8192 || image.height > 8192 ||
            image.pixels == nullptr || image.rowBytes < size_t(image.width) * 4)
            return kSubstanceErrorInvalidArgument;
        const size_t rowBytes = size_t(image.width) * 4;
        uint8_t* copy = static_cast<uint8_t*>(handle->context->Allocate(rowBytes * size_t(image.height), 16));
        if (copy == nullptr)
            return kSubstanceErrorOutOfMemory;
        for (int32_t y = 0; y < image.height; ++y)
            std::memcpy(copy + rowBytes * size_t(y), image.pixels + image.rowBytes * size_t(y), rowBytes);
        handle->context->Release(v.image.pixels);
        v.image = {image.width, image.height, copy};
        v.imageVersion = ++handle->imageVersions;
        return kSubstanceSuccess;
    }
    uint32_t bits[4];
    std::memcpy(bits, value, sizeof(bits));
    const uint32_t components = TypeComponents(type);
    for (uint32_t c = 0; c < 4; ++c)
    {
        if (c >= components)
        {
            bits[c] = 0;
            continue;
        }
        if (TypeIsFloat(type))
        {
            float f = BitsFloat(bits[c]);
            if (!std::isfinite(f))
                return kSubstanceErrorInvalidArgument;
            if (in.clamp)
                f = std::clamp(f, BitsFloat(in.minimum[c]),
                               std::max(BitsFloat(in.minimum[c]), BitsFloat(in.maximum[c])));
            bits[c] = FloatBits(f);
        }
        else if (in.clamp)
        {
            const int32_t lo = int32_t(in.minimum[c]), hi = std::max(lo, int32_t(in.maximum[c]));
            bits[c] = uint32_t(std::clamp(int32_t(bits[c]), lo, hi));
        }
    }
    std::memcpy(v.bits, bits, sizeof(bits));
    return kSubstanceSuccess;
}

int32_t HandlePushOutputs(SubstanceHandle* handle, uint32_t flags, const uint32_t* outputIds, uint32_t count, void*)
{
    if (handle == nullptr || (outputIds == nullptr && count > 0))
        return kSubstanceErrorInvalidArgument;
    if ((flags & kSubstancePushIdentifiers) == 0 || (flags & ~(kSubstancePushIdentifiers | kSubstanceHint)) != 0)
        return kSubstanceErrorUnknownOperation;
    for (uint32_t i = 0; i < count; ++i)
        if (handle->FindOutput(outputIds[i]) == nullptr)
            return kSubstanceErrorUnknownIdentifier;
    if (handle->computing.load() != 0)
        return kSubstanceErrorBusy;
    const bool hint = (flags & kSubstanceHint) != 0;
    auto contains = [](const std::vector<uint32_t>& list, uint32_t id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t id = outputIds[i];
        if (hint)
        {
            if (!contains(handle->queue, id) && !contains(handle->hinted, id))
                handle->hinted.push_back(id);
        }
        else
        {
            handle->hinted.erase(std::remove(handle->hinted.begin(), handle->hinted.end(), id), handle->hinted.end());
            if (!contains(handle->queue, id))
                handle->queue.push_back(id);
        }
    }
    return kSubstanceSuccess;
}

int32_t HandleCompute(SubstanceHandle* handle, uint32_t flags)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (flags != 0)
        return kSubstanceErrorUnknownOperation;
    int32_t idle = 0;
    if (!handle->computing.compare_exchange_strong(idle, 1))
        return kSubstanceErrorBusy;
    std::vector<uint32_t> work = handle->queue;
    work.insert(work.end(), handle->hinted.begin(), handle->hinted.end());
    handle->queue.clear();
    handle->hinted.clear();
    int32_t result = kSubstanceSuccess;
    for (uint32_t id : work)
    {
        const int32_t r = handle->ComputeOutput(*handle->FindOutput(id));
        if (r != kSubstanceSuccess && result == kSubstanceSuccess)
            result = r;
    }
    handle->ApplyBudget();
    handle->computing.store(0);
    return result;
}

int32_t HandleOpA(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (handle->computing.load() != 0)
        return kSubstanceErrorBusy;
    handle->queue.clear();
    handle->hinted.clear();
    return kSubstanceSuccess;
}

int32_t HandleOpB(SubstanceHandle* handle, uint32_t flags, const void* resources, const void* second, uint32_t)
{
    if (handle == nullptr || resources == nullptr || second != nullptr)
        return kSubstanceErrorInvalidArgument;
    if (flags != 0)
        return kSubstanceErrorUnknownOperation;
    if (handle->computing.load() != 0)
        return kSubstanceErrorBusy;
    const uint8_t* block = static_cast<const uint8_t*>(resources);
    int32_t workers = 0;
    for (int i = 4; i < 36; ++i)
        if (block[i] != 1)
            ++workers;
    // Slots past the machine's processors would only add threads that wait for each other: a
    // request for all 32 on a smaller machine runs one worker per processor.
    handle->workers = std::clamp(workers, 1, DefaultWorkers());
    uint64_t budget = 0;
    for (int i = 0; i < 8; ++i)
        budget |= uint64_t(block[72 + i]) << (8 * i);
    handle->budget = budget;
    return kSubstanceSuccess;
}

int32_t HandleRelease(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    int32_t idle = 0;
    if (!handle->computing.compare_exchange_strong(idle, 1))
        return kSubstanceErrorBusy;
    SubstanceContext* context = handle->context;
    handle->~SubstanceHandle();
    context->Release(handle);
    --context->handles;
    return kSubstanceSuccess;
}

int32_t HandleNodeEvaluations(SubstanceHandle* handle, uint64_t* count)
{
    if (handle == nullptr || count == nullptr)
        return kSubstanceErrorInvalidArgument;
    *count = handle->evaluations;
    return kSubstanceSuccess;
}
} // namespace SubstanceEngine

int32_t substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* data, size_t size,
                            const void* extra)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    *handle = nullptr;
    if (context == nullptr || data == nullptr || extra != nullptr)
        return kSubstanceErrorInvalidArgument;
    if ((reinterpret_cast<uintptr_t>(data) & 7) != 0)
        return kSubstanceErrorMisaligned;
    Linked linked;
    const int32_t result = ReadLinked(data, size, linked);
    if (result != kSubstanceSuccess)
        return result;
    void* block = context->Allocate(sizeof(SubstanceHandle), alignof(SubstanceHandle));
    if (block == nullptr)
        return kSubstanceErrorOutOfMemory;
    SubstanceHandle* h = new (block) SubstanceHandle();
    h->context = context;
    h->values.resize(linked.inputs.size());
    for (size_t i = 0; i < linked.inputs.size(); ++i)
        std::memcpy(h->values[i].bits, linked.inputs[i].defaults, sizeof(h->values[i].bits));
    h->cache.resize(linked.graphs.size());
    for (size_t g = 0; g < linked.graphs.size(); ++g)
        h->cache[g].resize(linked.graphs[g].nodes.size());
    h->linked = std::move(linked);
    ++context->handles;
    *handle = h;
    return kSubstanceSuccess;
}
