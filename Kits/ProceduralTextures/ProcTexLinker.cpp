// The linker: pushed assemblies become one list of graphs with identifiers unique in the handle;
// linking keeps the selected outputs' graphs and nodes, folds fixed inputs in and writes the
// linked form.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <new>
#include <set>

#include "Kits/ProceduralTextures/ProcTexGraph.h"
#include "Kits/ProceduralTextures/ProceduralTextures.h"

struct SubstanceLinkerContext
{
    SubstanceLinkerCollisionCallback collision = nullptr;
    void* userData = nullptr;
    int handles = 0;
};

namespace
{
struct Composed
{
    uint32_t id;
    int32_t format;
    int32_t mipmaps;
    SubstanceLinkerChannel channels[4];
    int32_t levels;
};
} // namespace

struct SubstanceLinkerHandle
{
    SubstanceLinkerContext* context = nullptr;
    std::vector<proctex::Graph> graphs;
    std::vector<Composed> composed;
    std::map<uint32_t, std::array<int32_t, 4>> fixed;
    std::vector<uint32_t> selection;
    std::set<uint32_t> used;
    uint32_t largest = 0;
    // 8-byte aligned storage of the linked data.
    std::vector<uint64_t> linked;
};

namespace
{
using namespace proctex;

// Graph and output index of a plain output.
bool FindOutput(const SubstanceLinkerHandle& h, uint32_t id, size_t& graph, size_t& output)
{
    for (size_t g = 0; g < h.graphs.size(); ++g)
        for (size_t o = 0; o < h.graphs[g].outputs.size(); ++o)
            if (h.graphs[g].outputs[o].id == id)
            {
                graph = g;
                output = o;
                return true;
            }
    return false;
}

const Composed* FindComposed(const SubstanceLinkerHandle& h, uint32_t id)
{
    for (const Composed& c : h.composed)
        if (c.id == id)
            return &c;
    return nullptr;
}

Input* FindInput(SubstanceLinkerHandle& h, uint32_t id)
{
    for (Graph& g : h.graphs)
        for (Input& in : g.inputs)
            if (in.id == id)
                return &in;
    return nullptr;
}

// Channel c of an output as a node channel or a constant.
LinkedChannel Resolve(const Output& o, int32_t c)
{
    LinkedChannel r;
    r.node = o.node;
    switch (o.channels)
    {
        case ChannelMode::Rgba: r.channel = uint8_t(c); break;
        case ChannelMode::Rgb: r.channel = uint8_t(c); break;
        default: r.channel = uint8_t(int(o.channels) - int(ChannelMode::Red)); break;
    }
    if (c == 3 && o.channels != ChannelMode::Rgba)
    {
        r.node = kNoNode;
        r.channel = 4;
    }
    return r;
}

uint32_t NextIdentifier(SubstanceLinkerHandle& h)
{
    uint32_t id = h.largest + 1;
    while (id == 0 || h.used.count(id) != 0)
        ++id;
    h.used.insert(id);
    h.largest = std::max(h.largest, id);
    return id;
}

void Claim(SubstanceLinkerHandle& h, uint32_t& id, uint32_t kind)
{
    if (h.used.count(id) == 0)
    {
        h.used.insert(id);
        h.largest = std::max(h.largest, id);
        return;
    }
    const uint32_t previous = id;
    id = NextIdentifier(h);
    if (h.context->collision)
        h.context->collision(h.context->userData, kind, previous, id);
}
} // namespace

namespace SubstanceLinker
{
int32_t ContextInit(SubstanceLinkerContext** context, uint32_t apiVersion, uint32_t platform)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    *context = nullptr;
    if (apiVersion != kSubstanceLinkerApiVersion)
        return kSubstanceErrorUnsupportedVersion;
    if (platform != kSubstanceLinkerPlatform)
        return kSubstanceErrorUnsupportedPlatform;
    *context = new (std::nothrow) SubstanceLinkerContext();
    return *context ? kSubstanceSuccess : kSubstanceErrorOutOfMemory;
}

int32_t ContextSetCallback(SubstanceLinkerContext* context, uint32_t which, void* callback)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (which != kSubstanceLinkerCallbackCollision)
        return kSubstanceErrorUnknownOperation;
    context->collision = reinterpret_cast<SubstanceLinkerCollisionCallback>(callback);
    return kSubstanceSuccess;
}

int32_t ContextSetUserData(SubstanceLinkerContext* context, void* userData)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    context->userData = userData;
    return kSubstanceSuccess;
}

int32_t ContextRelease(SubstanceLinkerContext* context)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (context->handles > 0)
        return kSubstanceErrorBusy;
    delete context;
    return kSubstanceSuccess;
}

int32_t HandleInit(SubstanceLinkerContext* context, SubstanceLinkerHandle** handle)
{
    if (context == nullptr || handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    *handle = new (std::nothrow) SubstanceLinkerHandle();
    if (*handle == nullptr)
        return kSubstanceErrorOutOfMemory;
    (*handle)->context = context;
    ++context->handles;
    return kSubstanceSuccess;
}

int32_t HandleCreateOutput(SubstanceLinkerHandle* handle, int32_t format, int32_t mipmaps, int32_t mode,
                           const SubstanceLinkerChannel channels[4], int32_t levels, uint32_t* outputId)
{
    if (handle == nullptr || channels == nullptr || outputId == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (mode != kSubstanceCreateOutputChannels)
        return kSubstanceErrorUnknownOperation;
    if (format != kSubstanceFormatRGBA8 && format != kSubstanceFormatDXT1 && format != kSubstanceFormatDXT5 &&
        format != kSubstanceFormatPVRTC4)
        return kSubstanceErrorUnsupportedFormat;
    if (levels != 0 && levels != 1)
        return kSubstanceErrorInvalidArgument;
    size_t firstGraph = 0;
    for (int c = 0; c < 4; ++c)
    {
        size_t g, o;
        if (!FindOutput(*handle, channels[c].sourceOutput, g, o))
            return kSubstanceErrorUnknownIdentifier;
        if (channels[c].sourceChannel < 0 || channels[c].sourceChannel > 3)
            return kSubstanceErrorInvalidArgument;
        if (!std::isfinite(channels[c].low) || !std::isfinite(channels[c].high))
            return kSubstanceErrorInvalidArgument;
        if (c == 0)
            firstGraph = g;
        else if (g != firstGraph)
            return kSubstanceErrorMixedGraphs;
    }
    Composed composed;
    composed.id = NextIdentifier(*handle);
    composed.format = format;
    composed.mipmaps = mipmaps != 0 ? 1 : 0;
    std::copy(channels, channels + 4, composed.channels);
    composed.levels = levels;
    handle->composed.push_back(composed);
    *outputId = composed.id;
    return kSubstanceSuccess;
}

int32_t HandleOpD(SubstanceLinkerHandle* handle, uint32_t inputId, const int32_t value[4])
{
    if (handle == nullptr || value == nullptr)
        return kSubstanceErrorInvalidArgument;
    const Input* in = FindInput(*handle, inputId);
    if (in == nullptr)
        return kSubstanceErrorUnknownIdentifier;
    if (in->type == kSubstanceInputImage)
        return kSubstanceErrorTypeMismatch;
    handle->fixed[inputId] = {value[0], value[1], value[2], value[3]};
    return kSubstanceSuccess;
}

int32_t HandleOpA(SubstanceLinkerHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    --handle->context->handles;
    delete handle;
    return kSubstanceSuccess;
}
} // namespace SubstanceLinker

int32_t substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* bytes, size_t size)
{
    if (handle == nullptr || bytes == nullptr)
        return kSubstanceErrorInvalidArgument;
    Package package;
    const int32_t result = ReadAssembly(bytes, size, package);
    if (result != kSubstanceSuccess)
        return result;
    if (handle->graphs.size() + package.graphs.size() > kMaxGraphs)
        return kSubstanceErrorOutOfMemory;
    for (Graph& g : package.graphs)
    {
        for (Output& o : g.outputs)
            Claim(*handle, o.id, 0);
        for (Input& in : g.inputs)
            Claim(*handle, in.id, 1);
        handle->graphs.push_back(std::move(g));
    }
    return kSubstanceSuccess;
}

int32_t substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, int32_t mode, uint32_t outputId)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (mode == kSubstanceSelectReset)
    {
        handle->selection.clear();
        return kSubstanceSuccess;
    }
    if (mode != kSubstanceSelectOutput)
        return kSubstanceErrorUnknownOperation;
    size_t g, o;
    if (!FindOutput(*handle, outputId, g, o) && FindComposed(*handle, outputId) == nullptr)
        return kSubstanceErrorUnknownIdentifier;
    if (std::find(handle->selection.begin(), handle->selection.end(), outputId) == handle->selection.end())
        handle->selection.push_back(outputId);
    return kSubstanceSuccess;
}

int32_t substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** data, size_t* size)
{
    if (handle == nullptr || data == nullptr || size == nullptr)
        return kSubstanceErrorInvalidArgument;
    *data = nullptr;
    *size = 0;
    if (handle->selection.empty())
        return kSubstanceErrorNothingSelected;

    // The selected outputs against their handle graphs, with source channels resolved to nodes of
    // the handle graph (renumbered below).
    struct Wanted
    {
        LinkedOutput output;
        size_t graph;
    };
    std::vector<Wanted> wanted;
    for (uint32_t id : handle->selection)
    {
        Wanted w;
        size_t g, o;
        if (FindOutput(*handle, id, g, o))
        {
            const Output& out = handle->graphs[g].outputs[o];
            w.graph = g;
            w.output.id = id;
            w.output.usage = out.usage;
            w.output.format = out.format;
            for (int c = 0; c < 4; ++c)
                w.output.channels[c] = Resolve(out, c);
        }
        else if (const Composed* composed = FindComposed(*handle, id))
        {
            w.output.id = id;
            w.output.format = uint8_t(composed->format);
            w.output.mipmaps = uint8_t(composed->mipmaps);
            w.output.levels = uint8_t(composed->levels);
            for (int c = 0; c < 4; ++c)
            {
                FindOutput(*handle, composed->channels[c].sourceOutput, g, o);
                const Output& source = handle->graphs[g].outputs[o];
                if (c == 0)
                    w.output.usage = source.usage;
                w.output.channels[c] = Resolve(source, composed->channels[c].sourceChannel);
                w.output.channels[c].low = composed->channels[c].low;
                w.output.channels[c].high = composed->channels[c].high;
            }
            w.graph = g;
        }
        else
            return kSubstanceErrorUnknownIdentifier;
        wanted.push_back(w);
    }

    Linked linked;
    std::vector<int32_t> graphMap(handle->graphs.size(), -1);
    for (const Wanted& w : wanted)
        if (graphMap[w.graph] < 0)
            graphMap[w.graph] = 0;
    // Graphs keep the handle's order.
    std::vector<std::vector<uint32_t>> nodeMaps(handle->graphs.size());
    for (size_t g = 0; g < handle->graphs.size(); ++g)
    {
        if (graphMap[g] < 0)
            continue;
        const Graph& graph = handle->graphs[g];
        graphMap[g] = int32_t(linked.graphs.size());
        LinkedGraph lg;
        // Inputs: fixed ones fold in and leave the list.
        std::vector<int32_t> inputMap(graph.inputs.size(), -1);
        for (size_t i = 0; i < graph.inputs.size(); ++i)
        {
            const Input& in = graph.inputs[i];
            const auto fixed = handle->fixed.find(in.id);
            if (fixed != handle->fixed.end())
            {
                if (in.name == "$outputsize")
                {
                    lg.fixedSize[0] = std::clamp(fixed->second[0], 0, int32_t(kMaxLog2Size));
                    lg.fixedSize[1] = std::clamp(fixed->second[1], 0, int32_t(kMaxLog2Size));
                }
                else if (in.name == "$randomseed")
                    lg.fixedSeed = fixed->second[0];
                continue;
            }
            inputMap[i] = int32_t(linked.inputs.size());
            LinkedInput li;
            li.id = in.id;
            li.type = in.type;
            li.clamp = in.clamp;
            li.graph = uint32_t(graphMap[g]);
            std::copy(in.defaults, in.defaults + 4, li.defaults);
            std::copy(in.minimum, in.minimum + 4, li.minimum);
            std::copy(in.maximum, in.maximum + 4, li.maximum);
            if (in.name == "$outputsize" && in.type == kSubstanceInputInt2)
                lg.sizeInput = inputMap[i];
            else if (in.name == "$randomseed" && in.type == kSubstanceInputInt)
                lg.seedInput = inputMap[i];
            linked.inputs.push_back(li);
        }
        // Nodes the wanted outputs of this graph need, in graph order.
        std::vector<bool> needed(graph.nodes.size(), false);
        for (const Wanted& w : wanted)
            if (w.graph == g)
                for (const LinkedChannel& c : w.output.channels)
                    if (c.node != kNoNode)
                        needed[c.node] = true;
        for (size_t n = graph.nodes.size(); n-- > 0;)
            if (needed[n])
                for (uint32_t r : graph.nodes[n].refs)
                    if (r != kNoNode)
                        needed[r] = true;
        std::vector<uint32_t>& nodeMap = nodeMaps[g];
        nodeMap.assign(graph.nodes.size(), kNoNode);
        for (size_t n = 0; n < graph.nodes.size(); ++n)
        {
            if (!needed[n])
                continue;
            nodeMap[n] = uint32_t(lg.nodes.size());
            Node node = graph.nodes[n];
            for (uint32_t& r : node.refs)
                if (r != kNoNode)
                    r = nodeMap[r];
            for (Param& p : node.params)
            {
                if (!p.bound)
                    continue;
                const Input& in = graph.inputs[p.input];
                const auto fixed = handle->fixed.find(in.id);
                if (fixed != handle->fixed.end())
                {
                    const int32_t v = fixed->second[p.component];
                    const float f = float(v);
                    p.bound = 0;
                    p.value = f * p.scale + p.offset;
                }
                else
                    p.input = uint32_t(inputMap[p.input]);
            }
            lg.nodes.push_back(std::move(node));
        }
        linked.graphs.push_back(std::move(lg));
    }
    for (Wanted& w : wanted)
    {
        w.output.graph = uint32_t(graphMap[w.graph]);
        for (LinkedChannel& c : w.output.channels)
            if (c.node != kNoNode)
                c.node = nodeMaps[w.graph][c.node];
        linked.outputs.push_back(w.output);
    }
    const std::vector<uint8_t> bytes = WriteLinked(linked);
    handle->linked.assign((bytes.size() + 7) / 8, 0);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(handle->linked.data()));
    *data = handle->linked.data();
    *size = bytes.size();
    return kSubstanceSuccess;
}

const char* SubstanceKitErrorText(int32_t error)
{
    switch (error)
    {
        case kSubstanceSuccess: return "success";
        case kSubstanceErrorInvalidArgument: return "invalid argument";
        case kSubstanceErrorOutOfMemory: return "out of memory";
        case kSubstanceErrorCorruptData: return "corrupt data";
        case kSubstanceErrorUnsupportedVersion: return "unsupported version";
        case kSubstanceErrorUnsupportedPlatform: return "unsupported platform";
        case kSubstanceErrorUnknownIdentifier: return "unknown identifier";
        case kSubstanceErrorNothingSelected: return "no output selected";
        case kSubstanceErrorTypeMismatch: return "value type does not match the input";
        case kSubstanceErrorIndexOutOfRange: return "index out of range";
        case kSubstanceErrorBusy: return "busy: a computation is running";
        case kSubstanceErrorUnsupportedFormat: return "unsupported output format";
        case kSubstanceErrorInvalidGraph: return "invalid graph";
        case kSubstanceErrorUnknownOperation: return "unknown operation or flags";
        case kSubstanceErrorMixedGraphs: return "channels from outputs of different graphs";
        case kSubstanceErrorMisaligned: return "linked data not 8-byte aligned";
        default: return "unknown error";
    }
}
