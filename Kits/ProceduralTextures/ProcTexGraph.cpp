#include "Kits/ProceduralTextures/ProcTexGraph.h"

#include <cmath>
#include <cstring>

namespace proctex
{
namespace
{
// clang-format off
const NodeSchema kSchemas[] = {
    {"constant", {}, 0, 0, {}, {{"color", 4, {0, 0, 0, 1}}}, 1, false},
    {"gradient", {}, 0, 0, {"linear", "radial", "angular"},
     {{"start", 2, {0, 0.5f}}, {"end", 2, {1, 0.5f}}, {"repeat", 1, {0}}}, 3, true},
    {"noise", {}, 0, 0, {},
     {{"scale", 1, {4}}, {"octaves", 1, {4}}, {"lacunarity", 1, {2}}, {"gain", 1, {0.5f}}, {"seed", 1, {0}},
      {"offset", 2, {0, 0}}, {"tileable", 1, {1}}}, 7, false},
    {"cells", {}, 0, 0, {"distance", "edges", "random"},
     {{"scale", 1, {4}}, {"seed", 1, {0}}, {"jitter", 1, {1}}}, 3, false},
    {"checker", {}, 0, 0, {}, {{"count", 2, {8, 8}}}, 1, false},
    {"stripes", {}, 0, 0, {"vertical", "horizontal"}, {{"count", 1, {8}}, {"duty", 1, {0.5f}}}, 2, false},
    {"bricks", {}, 0, 0, {"height", "random"},
     {{"rows", 1, {8}}, {"columns", 1, {4}}, {"offset", 1, {0.5f}}, {"mortar", 1, {0.1f}}, {"bevel", 1, {0.1f}},
      {"seed", 1, {0}}, {"randomLength", 1, {0}}}, 7, false},
    {"shape", {}, 0, 0, {"disc", "square", "ring"},
     {{"size", 1, {0.8f}}, {"thickness", 1, {0.2f}}, {"softness", 1, {0.02f}}, {"center", 2, {0.5f, 0.5f}}}, 4,
     false},
    {"image", {}, 0, 0, {}, {{"image", 1, {0}}}, 1, false},
    {"blend", {"background", "foreground", "mask"}, 3, 2,
     {"mix", "multiply", "add", "subtract", "screen", "overlay", "min", "max", "difference"},
     {{"opacity", 1, {1}}}, 1, false},
    {"levels", {"input"}, 1, 1, {},
     {{"inLow", 1, {0}}, {"inHigh", 1, {1}}, {"gamma", 1, {1}}, {"outLow", 1, {0}}, {"outHigh", 1, {1}}}, 5, false},
    {"gradientMap", {"input"}, 1, 1, {}, {}, 0, true},
    {"invert", {"input"}, 1, 1, {}, {}, 0, false},
    {"grayscale", {"input"}, 1, 1, {}, {}, 0, false},
    {"hsl", {"input"}, 1, 1, {}, {{"hue", 1, {0}}, {"saturation", 1, {0}}, {"lightness", 1, {0}}}, 3, false},
    {"blur", {"input"}, 1, 1, {}, {{"radius", 1, {0.01f}}}, 1, false},
    {"warp", {"input", "displacement"}, 2, 2, {}, {{"intensity", 1, {0.1f}}}, 1, false},
    {"transform", {"input"}, 1, 1, {"wrap", "clamp"},
     {{"scale", 2, {1, 1}}, {"rotate", 1, {0}}, {"offset", 2, {0, 0}}}, 3, false},
    {"tile", {"input"}, 1, 1, {}, {{"count", 2, {2, 2}}}, 1, false},
    {"normal", {"height"}, 1, 1, {}, {{"intensity", 1, {1}}}, 1, false},
    {"channels", {"red", "green", "blue", "alpha"}, 4, 0, {},
     {{"from", 4, {0, 1, 2, 3}}, {"fill", 4, {0, 0, 0, 1}}}, 2, false},
};
// clang-format on
static_assert(sizeof(kSchemas) / sizeof(kSchemas[0]) == size_t(NodeType::Count), "one schema per node type");

uint32_t ModeCount(const NodeSchema& schema)
{
    uint32_t n = 0;
    while (n < 10 && schema.modes[n] != nullptr)
        ++n;
    return n;
}

// ---- byte streams -------------------------------------------------------------------------------

class Writer
{
public:
    void U8(uint8_t v) { m_Bytes.push_back(v); }
    void U16(uint16_t v)
    {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v) { U32(FloatBits(v)); }
    void Str(const std::string& s)
    {
        U32(uint32_t(s.size()));
        m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
    }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

class Reader
{
public:
    Reader(const void* bytes, size_t size) : m_Bytes(static_cast<const uint8_t*>(bytes)), m_Size(bytes ? size : 0) {}
    bool Ok() const { return m_Ok; }
    bool AtEnd() const { return m_Pos == m_Size; }
    void Fail() { m_Ok = false; }
    uint8_t U8()
    {
        if (!m_Ok || m_Pos >= m_Size)
        {
            m_Ok = false;
            return 0;
        }
        return m_Bytes[m_Pos++];
    }
    uint16_t U16()
    {
        const uint16_t lo = U8();
        return uint16_t(lo | (uint16_t(U8()) << 8));
    }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(U8()) << (8 * i);
        return v;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32()
    {
        const float f = BitsFloat(U32());
        if (!std::isfinite(f))
            m_Ok = false;
        return f;
    }
    // A count no larger than limit, and small enough that each element's minimum size fits.
    uint32_t Count(uint32_t limit, size_t minimumElementSize)
    {
        const uint32_t n = U32();
        if (n > limit || (minimumElementSize > 0 && uint64_t(n) * minimumElementSize > m_Size - m_Pos))
        {
            m_Ok = false;
            return 0;
        }
        return n;
    }
    std::string Str()
    {
        const uint32_t n = Count(kMaxString, 1);
        if (!m_Ok)
            return {};
        std::string s(reinterpret_cast<const char*>(m_Bytes + m_Pos), n);
        m_Pos += n;
        return s;
    }

private:
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_Pos = 0;
    bool m_Ok = true;
};

constexpr uint32_t kAssemblyMagic = 0x41545051;
constexpr uint32_t kLinkedMagic = 0x4C545051;
constexpr uint32_t kVersion = 1;

void WriteNodes(Writer& w, const std::vector<Node>& nodes)
{
    w.U32(uint32_t(nodes.size()));
    for (const Node& n : nodes)
    {
        w.U16(uint16_t(n.type));
        w.U16(n.mode);
        w.U32(uint32_t(n.refs.size()));
        for (uint32_t r : n.refs)
            w.U32(r);
        w.U32(uint32_t(n.params.size()));
        for (const Param& p : n.params)
        {
            w.U8(p.bound);
            w.U8(p.component);
            w.U16(0);
            w.U32(p.input);
            w.F32(p.value);
            w.F32(p.scale);
            w.F32(p.offset);
        }
        w.U32(uint32_t(n.stops.size()));
        for (const Stop& s : n.stops)
        {
            w.F32(s.position);
            for (float c : s.color)
                w.F32(c);
        }
    }
}

// Input types the params of a node list may bind, by index.
bool ReadNodes(Reader& r, const std::vector<int32_t>& inputTypes, std::vector<Node>& nodes)
{
    const uint32_t count = r.Count(kMaxNodes, 16);
    nodes.resize(count);
    for (uint32_t i = 0; i < count && r.Ok(); ++i)
    {
        Node& n = nodes[i];
        const uint16_t type = r.U16();
        if (type >= uint16_t(NodeType::Count))
            return false;
        n.type = NodeType(type);
        const NodeSchema& schema = Schema(n.type);
        n.mode = r.U16();
        const uint32_t modes = ModeCount(schema);
        if (modes == 0 ? n.mode != 0 : n.mode >= modes)
            return false;
        const uint32_t refs = r.Count(4, 4);
        if (refs != schema.refCount)
            return false;
        n.refs.resize(refs);
        for (uint32_t k = 0; k < refs; ++k)
        {
            n.refs[k] = r.U32();
            // Earlier nodes only: a graph read this way cannot hold a cycle or a dangling reference.
            if (n.refs[k] == kNoNode ? k < schema.minRefs : n.refs[k] >= i)
                return false;
        }
        const uint32_t params = r.Count(32, 20);
        if (params != ParamSlots(n.type))
            return false;
        n.params.resize(params);
        for (uint32_t k = 0; k < params && r.Ok(); ++k)
        {
            Param& p = n.params[k];
            p.bound = r.U8();
            p.component = r.U8();
            r.U16();
            p.input = r.U32();
            p.value = r.F32();
            p.scale = r.F32();
            p.offset = r.F32();
            const bool imageSlot = n.type == NodeType::Image;
            if (p.bound > 1 || (imageSlot && !p.bound))
                return false;
            if (p.bound)
            {
                if (p.input >= inputTypes.size())
                    return false;
                const int32_t t = inputTypes[p.input];
                if ((t == kSubstanceInputImage) != imageSlot)
                    return false;
                if (!imageSlot && p.component >= TypeComponents(t))
                    return false;
            }
        }
        const uint32_t stops = r.Count(kMaxStops, 20);
        if (stops > 0 && !schema.hasStops)
            return false;
        n.stops.resize(stops);
        for (uint32_t k = 0; k < stops; ++k)
        {
            n.stops[k].position = r.F32();
            for (float& c : n.stops[k].color)
                c = r.F32();
        }
    }
    return r.Ok();
}

bool FormatKnown(uint32_t format)
{
    return format == kSubstanceFormatRGBA8 || format == kSubstanceFormatDXT1 || format == kSubstanceFormatDXT5 ||
           format == kSubstanceFormatPVRTC4;
}

bool TypeKnown(int32_t type)
{
    return (type >= 0 && type <= 5) || (type >= 8 && type <= 10);
}
} // namespace

const NodeSchema& Schema(NodeType type)
{
    return kSchemas[size_t(type) < size_t(NodeType::Count) ? size_t(type) : 0];
}

uint32_t ParamSlots(NodeType type)
{
    const NodeSchema& s = Schema(type);
    uint32_t n = 0;
    for (uint32_t p = 0; p < s.paramCount; ++p)
        n += s.params[p].components;
    return n;
}

uint32_t ParamSlot(NodeType type, uint32_t p)
{
    const NodeSchema& s = Schema(type);
    uint32_t n = 0;
    for (uint32_t k = 0; k < p && k < s.paramCount; ++k)
        n += s.params[k].components;
    return n;
}

const char* ChannelModeName(ChannelMode mode)
{
    static const char* const kNames[] = {"rgba", "rgb", "r", "g", "b", "a"};
    return size_t(mode) < size_t(ChannelMode::Count) ? kNames[size_t(mode)] : "";
}

int32_t InternalType(uint8_t kind)
{
    switch (kind)
    {
        case kSubstanceKindFloat: return kSubstanceInputFloat;
        case kSubstanceKindFloat2: return kSubstanceInputFloat2;
        case kSubstanceKindFloat3:
        case kSubstanceKindColor3: return kSubstanceInputFloat3;
        case kSubstanceKindFloat4:
        case kSubstanceKindColor4: return kSubstanceInputFloat4;
        case kSubstanceKindInt2: return kSubstanceInputInt2;
        case kSubstanceKindInt3: return kSubstanceInputInt3;
        case kSubstanceKindInt4: return kSubstanceInputInt4;
        case kSubstanceKindImage: return kSubstanceInputImage;
        default: return kSubstanceInputInt; // bool, int, enum
    }
}

uint32_t TypeComponents(int32_t type)
{
    switch (type)
    {
        case kSubstanceInputFloat:
        case kSubstanceInputInt: return 1;
        case kSubstanceInputFloat2:
        case kSubstanceInputInt2: return 2;
        case kSubstanceInputFloat3:
        case kSubstanceInputInt3: return 3;
        case kSubstanceInputFloat4:
        case kSubstanceInputInt4: return 4;
        default: return 0;
    }
}

bool TypeIsFloat(int32_t type)
{
    return type >= kSubstanceInputFloat && type <= kSubstanceInputFloat4;
}

uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::vector<uint8_t> WriteAssembly(const Package& package)
{
    Writer w;
    w.U32(kAssemblyMagic);
    w.U32(kVersion);
    w.U32(uint32_t(package.graphs.size()));
    for (const Graph& g : package.graphs)
    {
        w.Str(g.name);
        w.U32(uint32_t(g.inputs.size()));
        for (const Input& in : g.inputs)
        {
            w.U32(in.id);
            w.Str(in.name);
            w.Str(in.label);
            w.Str(in.group);
            w.Str(in.visibleIf);
            w.U8(in.kind);
            w.U8(uint8_t(in.type));
            w.U8(in.clamp);
            w.U8(0);
            for (uint32_t v : in.defaults)
                w.U32(v);
            for (uint32_t v : in.minimum)
                w.U32(v);
            for (uint32_t v : in.maximum)
                w.U32(v);
            w.F32(in.step);
            w.U32(uint32_t(in.componentLabels.size()));
            for (const std::string& s : in.componentLabels)
                w.Str(s);
            w.U32(uint32_t(in.choices.size()));
            for (const Choice& c : in.choices)
            {
                w.I32(c.value);
                w.Str(c.text);
            }
        }
        WriteNodes(w, g.nodes);
        w.U32(uint32_t(g.outputs.size()));
        for (const Output& o : g.outputs)
        {
            w.U32(o.id);
            w.Str(o.name);
            w.U32(o.usage);
            w.U32(o.node);
            w.U8(uint8_t(o.channels));
            w.U8(o.format);
            w.U16(0);
        }
    }
    return std::move(w.Bytes());
}

namespace
{
// The magic and version both stored forms begin with: success when they are this build's.
int32_t ReadHeader(Reader& r, uint32_t magic)
{
    if (r.U32() != magic)
        return kSubstanceErrorCorruptData;
    const uint32_t version = r.U32();
    if (!r.Ok())
        return kSubstanceErrorCorruptData;
    if (version != kVersion)
        return kSubstanceErrorUnsupportedVersion;
    return kSubstanceSuccess;
}
} // namespace

int32_t ReadAssembly(const void* bytes, size_t size, Package& out)
{
    out = Package();
    if (bytes == nullptr)
        return kSubstanceErrorInvalidArgument;
    Reader r(bytes, size);
    if (const int32_t refused = ReadHeader(r, kAssemblyMagic))
        return refused;
    Package package;
    package.graphs.resize(r.Count(kMaxGraphs, 16));
    for (Graph& g : package.graphs)
    {
        g.name = r.Str();
        g.inputs.resize(r.Count(kMaxInputs, 72));
        std::vector<int32_t> types;
        for (Input& in : g.inputs)
        {
            in.id = r.U32();
            in.name = r.Str();
            in.label = r.Str();
            in.group = r.Str();
            in.visibleIf = r.Str();
            in.kind = r.U8();
            in.type = r.U8();
            in.clamp = r.U8();
            r.U8();
            for (uint32_t& v : in.defaults)
                v = r.U32();
            for (uint32_t& v : in.minimum)
                v = r.U32();
            for (uint32_t& v : in.maximum)
                v = r.U32();
            in.step = r.F32();
            in.componentLabels.resize(r.Count(4, 4));
            for (std::string& s : in.componentLabels)
                s = r.Str();
            in.choices.resize(r.Count(kMaxChoices, 8));
            for (Choice& c : in.choices)
            {
                c.value = r.I32();
                c.text = r.Str();
            }
            if (!r.Ok() || in.kind >= kSubstanceKindCount || in.type != InternalType(in.kind) || in.clamp > 1 ||
                in.id == 0)
                return kSubstanceErrorCorruptData;
            types.push_back(in.type);
        }
        if (!r.Ok() || !ReadNodes(r, types, g.nodes))
            return kSubstanceErrorCorruptData;
        g.outputs.resize(r.Count(kMaxOutputs, 20));
        for (Output& o : g.outputs)
        {
            o.id = r.U32();
            o.name = r.Str();
            o.usage = r.U32();
            o.node = r.U32();
            const uint8_t channels = r.U8();
            o.format = r.U8();
            r.U16();
            if (!r.Ok() || o.node >= g.nodes.size() || channels >= uint8_t(ChannelMode::Count) || o.id == 0)
                return kSubstanceErrorCorruptData;
            if (!FormatKnown(o.format))
                return kSubstanceErrorUnsupportedFormat;
            o.channels = ChannelMode(channels);
        }
        if (!r.Ok())
            return kSubstanceErrorCorruptData;
    }
    if (!r.Ok() || !r.AtEnd())
        return kSubstanceErrorCorruptData;
    out = std::move(package);
    return kSubstanceSuccess;
}

std::vector<uint8_t> WriteLinked(const Linked& linked)
{
    Writer w;
    w.U32(kLinkedMagic);
    w.U32(kVersion);
    w.U32(uint32_t(linked.inputs.size()));
    for (const LinkedInput& in : linked.inputs)
    {
        w.U32(in.id);
        w.U8(uint8_t(in.type));
        w.U8(in.clamp);
        w.U8(in.visible);
        w.U8(0);
        w.U32(in.graph);
        for (uint32_t v : in.defaults)
            w.U32(v);
        for (uint32_t v : in.minimum)
            w.U32(v);
        for (uint32_t v : in.maximum)
            w.U32(v);
    }
    w.U32(uint32_t(linked.graphs.size()));
    for (const LinkedGraph& g : linked.graphs)
    {
        w.I32(g.sizeInput);
        w.I32(g.fixedSize[0]);
        w.I32(g.fixedSize[1]);
        w.I32(g.seedInput);
        w.I32(g.fixedSeed);
        WriteNodes(w, g.nodes);
    }
    w.U32(uint32_t(linked.outputs.size()));
    for (const LinkedOutput& o : linked.outputs)
    {
        w.U32(o.id);
        w.U32(o.usage);
        w.U8(o.format);
        w.U8(o.mipmaps);
        w.U8(o.levels);
        w.U8(0);
        w.U32(o.graph);
        for (const LinkedChannel& c : o.channels)
        {
            w.U32(c.node);
            w.U8(c.channel);
            w.U8(0);
            w.U16(0);
            w.F32(c.low);
            w.F32(c.high);
        }
    }
    return std::move(w.Bytes());
}

int32_t ReadLinked(const void* bytes, size_t size, Linked& out)
{
    out = Linked();
    if (bytes == nullptr)
        return kSubstanceErrorInvalidArgument;
    Reader r(bytes, size);
    if (const int32_t refused = ReadHeader(r, kLinkedMagic))
        return refused;
    Linked linked;
    linked.inputs.resize(r.Count(kMaxInputs * kMaxGraphs, 60));
    std::vector<int32_t> types;
    for (LinkedInput& in : linked.inputs)
    {
        in.id = r.U32();
        in.type = r.U8();
        in.clamp = r.U8();
        in.visible = r.U8();
        r.U8();
        in.graph = r.U32();
        for (uint32_t& v : in.defaults)
            v = r.U32();
        for (uint32_t& v : in.minimum)
            v = r.U32();
        for (uint32_t& v : in.maximum)
            v = r.U32();
        if (!r.Ok() || !TypeKnown(in.type) || in.clamp > 1 || in.visible > 1 || in.graph >= kMaxGraphs)
            return kSubstanceErrorCorruptData;
        types.push_back(in.type);
    }
    linked.graphs.resize(r.Count(kMaxGraphs, 24));
    for (size_t gi = 0; gi < linked.graphs.size(); ++gi)
    {
        LinkedGraph& g = linked.graphs[gi];
        g.sizeInput = r.I32();
        g.fixedSize[0] = r.I32();
        g.fixedSize[1] = r.I32();
        g.seedInput = r.I32();
        g.fixedSeed = r.I32();
        if (!r.Ok() || !ReadNodes(r, types, g.nodes))
            return kSubstanceErrorCorruptData;
        for (const Node& n : g.nodes)
            for (const Param& p : n.params)
                if (p.bound && linked.inputs[p.input].graph != gi)
                    return kSubstanceErrorCorruptData;
        auto special = [&](int32_t index, int32_t type) {
            return index == -1 ||
                   (index >= 0 && size_t(index) < linked.inputs.size() && linked.inputs[size_t(index)].type == type &&
                    linked.inputs[size_t(index)].graph == gi);
        };
        if (!special(g.sizeInput, kSubstanceInputInt2) || !special(g.seedInput, kSubstanceInputInt))
            return kSubstanceErrorCorruptData;
        for (int32_t v : g.fixedSize)
            if (v < 0 || v > int32_t(kMaxLog2Size))
                return kSubstanceErrorCorruptData;
    }
    for (const LinkedInput& in : linked.inputs)
        if (in.graph >= linked.graphs.size())
            return kSubstanceErrorCorruptData;
    linked.outputs.resize(r.Count(kMaxOutputs * kMaxGraphs, 60));
    for (LinkedOutput& o : linked.outputs)
    {
        o.id = r.U32();
        o.usage = r.U32();
        o.format = r.U8();
        o.mipmaps = r.U8();
        o.levels = r.U8();
        r.U8();
        o.graph = r.U32();
        for (LinkedChannel& c : o.channels)
        {
            c.node = r.U32();
            c.channel = r.U8();
            r.U8();
            r.U16();
            c.low = r.F32();
            c.high = r.F32();
        }
        if (!r.Ok() || o.graph >= linked.graphs.size() || o.levels > 1 || o.mipmaps > 1)
            return kSubstanceErrorCorruptData;
        if (!FormatKnown(o.format))
            return kSubstanceErrorUnsupportedFormat;
        for (const LinkedChannel& c : o.channels)
            if (c.channel > 5 || (c.node == kNoNode ? c.channel < 4 : c.node >= linked.graphs[o.graph].nodes.size()))
                return kSubstanceErrorCorruptData;
    }
    if (!r.Ok() || !r.AtEnd())
        return kSubstanceErrorCorruptData;
    out = std::move(linked);
    return kSubstanceSuccess;
}
} // namespace proctex
