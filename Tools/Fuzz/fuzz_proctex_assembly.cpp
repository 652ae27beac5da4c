// libFuzzer target: the procedural-texture kit's binary readers. Arbitrary bytes are pushed as
// an assembly (then every output linked and, at small sizes, computed) or given to the engine as
// linked data; each is accepted or refused with an error code, nothing is read outside the bytes
// and every block the engine allocates comes back.
//
// Input: one byte choosing the form (bit 0: 0 assembly, 1 linked data), then the bytes.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "Kits/ProceduralTextures/ProcTexGraph.h"
#include "Kits/ProceduralTextures/ProceduralTextures.h"

namespace
{
struct Blocks
{
    std::set<void*> live;
};

void* Allocate(void* user, size_t size, size_t alignment)
{
    void* block = std::aligned_alloc(alignment, (size + alignment) / alignment * alignment);
    static_cast<Blocks*>(user)->live.insert(block);
    return block;
}

void Release(void* user, void* block)
{
    if (static_cast<Blocks*>(user)->live.erase(block) != 1)
        std::abort();
    std::free(block);
}

void Deliver(void* user, SubstanceHandle*, const SubstanceOutputData* output)
{
    Release(user, output->pixels);
}

// Computes every output when every graph is at most 64 x 64.
void Compute(const void* data, size_t size)
{
    proctex::Linked linked;
    if (proctex::ReadLinked(data, size, linked) != 0)
        return;
    for (const proctex::LinkedGraph& g : linked.graphs)
    {
        int32_t lw = g.fixedSize[0], lh = g.fixedSize[1];
        if (g.sizeInput >= 0)
        {
            lw = int32_t(linked.inputs[size_t(g.sizeInput)].defaults[0]);
            lh = int32_t(linked.inputs[size_t(g.sizeInput)].defaults[1]);
        }
        if (lw > 6 || lh > 6 || g.nodes.size() > 64)
            return;
    }
    Blocks blocks;
    const SubstanceEngineCallbacks callbacks{&blocks, Allocate, Release, Deliver};
    SubstanceContext* context = nullptr;
    if (SubstanceEngine::ContextInit(&context, &callbacks) != 0)
        std::abort();
    SubstanceHandle* handle = nullptr;
    if (substanceHandleInit(&handle, context, data, size, nullptr) == 0)
    {
        uint8_t resources[kSubstanceResourcesSize] = {};
        for (int i = 4; i < 36; ++i)
            resources[i] = i < 6 ? 9 : 1;
        SubstanceEngine::HandleOpB(handle, 0, resources, nullptr, 0);
        std::vector<uint32_t> ids;
        for (const proctex::LinkedOutput& o : linked.outputs)
            ids.push_back(o.id);
        SubstanceEngine::HandlePushOutputs(handle, kSubstancePushIdentifiers, ids.data(), uint32_t(ids.size()),
                                           nullptr);
        SubstanceEngine::HandleCompute(handle, 0);
        if (SubstanceEngine::HandleRelease(handle) != 0)
            std::abort();
    }
    if (SubstanceEngine::ContextRelease(context) != 0 || !blocks.live.empty())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool linkedForm = (data[0] & 1) != 0;
    // Linked data must be 8-byte aligned: copy it.
    std::vector<uint64_t> aligned((size - 1) / 8 + 1);
    std::memcpy(aligned.data(), data + 1, size - 1);
    if (linkedForm)
    {
        Compute(aligned.data(), size - 1);
        return 0;
    }
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    SubstanceLinker::ContextInit(&context, kSubstanceLinkerApiVersion, kSubstanceLinkerPlatform);
    SubstanceLinker::HandleInit(context, &linker);
    if (substanceLinkerHandlePushAssemblyMemory(linker, aligned.data(), size - 1) == 0)
    {
        proctex::Package package;
        proctex::ReadAssembly(aligned.data(), size - 1, package);
        for (const proctex::Graph& g : package.graphs)
            for (const proctex::Output& o : g.outputs)
                substanceLinkerHandleSelectOutputs(linker, kSubstanceSelectOutput, o.id);
        const void* linked = nullptr;
        size_t linkedSize = 0;
        if (substanceLinkerHandleLink(linker, &linked, &linkedSize) == 0)
            Compute(linked, linkedSize);
    }
    SubstanceLinker::HandleOpA(linker);
    SubstanceLinker::ContextRelease(context);
    return 0;
}
