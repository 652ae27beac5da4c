#pragma once
// The graph model of the procedural-texture kit, shared by the linker, the engine and the text
// compiler: node types with their parameter tables, packages of graphs, and the readers and
// writers of the assembly and linked forms (layouts in ProceduralTextures.h).
#include <cstdint>
#include <string>
#include <vector>

#include "Kits/ProceduralTextures/ProceduralTextures.h"

namespace proctex
{
enum class NodeType : uint16_t
{
    Constant,
    Gradient,
    Noise,
    Cells,
    Checker,
    Stripes,
    Bricks,
    Shape,
    Image,
    Blend,
    Levels,
    GradientMap,
    Invert,
    Grayscale,
    Hsl,
    Blur,
    Warp,
    Transform,
    Tile,
    Normal,
    Channels,
    Count
};

// How an output takes the node's pixel: all four channels, RGB with opaque alpha, or one channel
// as grey with opaque alpha.
enum class ChannelMode : uint8_t
{
    Rgba,
    Rgb,
    Red,
    Green,
    Blue,
    Alpha,
    Count
};

constexpr uint32_t kNoNode = 0xFFFFFFFFu;
constexpr uint32_t kMaxGraphs = 256;
constexpr uint32_t kMaxInputs = 1024;
constexpr uint32_t kMaxNodes = 4096;
constexpr uint32_t kMaxOutputs = 1024;
constexpr uint32_t kMaxStops = 64;
constexpr uint32_t kMaxString = 4096;
constexpr uint32_t kMaxChoices = 256;
constexpr uint32_t kMaxLog2Size = 11;

// One parameter of a node's table: its name in the text, components and defaults.
struct ParamSchema
{
    const char* name;
    uint8_t components;
    float defaults[4];
};

struct NodeSchema
{
    const char* name;
    // Names of the node's references, in order; a reference past minRefs may be left out.
    const char* refs[4];
    uint8_t refCount;
    uint8_t minRefs;
    // The values of "mode", in order; null-terminated, empty for nodes without a mode.
    const char* modes[10];
    ParamSchema params[8];
    uint8_t paramCount;
    bool hasStops;
};

const NodeSchema& Schema(NodeType type);
// Total parameter slots (components summed) of a node type.
uint32_t ParamSlots(NodeType type);
// The first slot of parameter p.
uint32_t ParamSlot(NodeType type, uint32_t p);
const char* ChannelModeName(ChannelMode mode);
// Internal value type of an input kind; its component count (0 for images).
int32_t InternalType(uint8_t kind);
uint32_t TypeComponents(int32_t type);
bool TypeIsFloat(int32_t type);

struct Param
{
    uint8_t bound = 0;
    uint8_t component = 0;
    uint32_t input = 0;
    float value = 0.0f;
    float scale = 1.0f;
    float offset = 0.0f;
};

struct Stop
{
    float position = 0.0f;
    float color[4] = {0, 0, 0, 1};
};

struct Node
{
    NodeType type = NodeType::Constant;
    uint16_t mode = 0;
    std::vector<uint32_t> refs;
    std::vector<Param> params; // ParamSlots(type) entries
    std::vector<Stop> stops;
};

struct Choice
{
    int32_t value = 0;
    std::string text;
};

struct Input
{
    uint32_t id = 0;
    std::string name, label, group, visibleIf;
    uint8_t kind = kSubstanceKindFloat;
    int32_t type = 0;
    uint8_t clamp = 0;
    uint32_t defaults[4] = {0, 0, 0, 0};
    uint32_t minimum[4] = {0, 0, 0, 0};
    uint32_t maximum[4] = {0, 0, 0, 0};
    float step = 0.0f;
    std::vector<std::string> componentLabels;
    std::vector<Choice> choices;
};

struct Output
{
    uint32_t id = 0;
    std::string name;
    uint32_t usage = 0;
    uint32_t node = 0;
    ChannelMode channels = ChannelMode::Rgba;
    uint8_t format = 0;
};

struct Graph
{
    std::string name;
    std::vector<Input> inputs;
    std::vector<Node> nodes;
    std::vector<Output> outputs;
};

struct Package
{
    std::vector<Graph> graphs;
};

// Bits of float f, and back.
uint32_t FloatBits(float f);
float BitsFloat(uint32_t bits);

// The assembly of a package; a reader that checks every count, index, kind and reference (refs
// name earlier nodes only, so a graph cannot hold a cycle). Answers a SubstanceKitError.
std::vector<uint8_t> WriteAssembly(const Package& package);
int32_t ReadAssembly(const void* bytes, size_t size, Package& out);

// ---- Linked form -------------------------------------------------------------------------------

struct LinkedGraph
{
    int32_t sizeInput = -1; // index in the linked inputs, -1 when fixed or absent
    int32_t fixedSize[2] = {8, 8};
    int32_t seedInput = -1;
    int32_t fixedSeed = 0;
    std::vector<Node> nodes;
};

struct LinkedInput
{
    uint32_t id = 0;
    int32_t type = 0;
    uint8_t clamp = 0;
    uint8_t visible = 1;
    uint32_t graph = 0;
    uint32_t defaults[4] = {0, 0, 0, 0};
    uint32_t minimum[4] = {0, 0, 0, 0};
    uint32_t maximum[4] = {0, 0, 0, 0};
};

struct LinkedChannel
{
    uint32_t node = kNoNode;
    uint8_t channel = 0; // 0-3 a node channel, 4 the constant 1, 5 the constant 0
    float low = 0.0f;
    float high = 1.0f;
};

struct LinkedOutput
{
    uint32_t id = 0;
    uint32_t usage = 0;
    uint8_t format = 0;
    uint8_t mipmaps = 0;
    uint8_t levels = 0;
    uint32_t graph = 0;
    LinkedChannel channels[4];
};

struct Linked
{
    std::vector<LinkedGraph> graphs;
    std::vector<LinkedInput> inputs;
    std::vector<LinkedOutput> outputs;
};

std::vector<uint8_t> WriteLinked(const Linked& linked);
int32_t ReadLinked(const void* bytes, size_t size, Linked& out);
} // namespace proctex
