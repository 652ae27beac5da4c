// The package compiler: what it builds from text and the errors it names.
#include <gtest/gtest.h>

#include <set>

#include "Tools/ProceduralTextures/ProcTexCompiler.h"

namespace
{
using namespace proctex;

// A small graph whose parts the error cases replace.
std::string Package(const std::string& inputs, const std::string& nodes, const std::string& outputs,
                    const std::string& name = "G")
{
    return "{\"graphs\": [{\"name\": \"" + name + "\", \"inputs\": [" + inputs + "], \"nodes\": [" + nodes +
           "], \"outputs\": [" + outputs + "]}]}";
}

const char kNodes[] = R"({"name": "n", "type": "noise"}, {"name": "c", "type": "checker"},
                         {"name": "b", "type": "blend", "background": "n", "foreground": "c"})";
const char kOutputs[] = R"({"name": "out", "usage": "diffuse", "node": "b"})";

TEST(ProcTexCompiler, BuildsGraphsInputsNodesAndOutputs)
{
    const std::string text = Package(
        R"({"name": "tint", "label": "Tint", "group": "Colour", "kind": "color3", "default": [0.1, 0.2, 0.3],
            "visibleIf": "style == 1", "componentLabels": ["r", "g", "b"]},
           {"name": "style", "kind": "enum", "default": 1, "choices": [{"value": 0, "text": "A"}, {"value": 1, "text": "B"}]},
           {"name": "rough", "kind": "float", "default": 0.5, "min": 0, "max": 1, "step": 0.1, "clamp": true},
           {"name": "$time", "kind": "float"})",
        // Listed out of order: the blend comes first and names later nodes.
        R"({"name": "b", "type": "blend", "mode": "screen", "background": "n", "foreground": "c",
            "opacity": {"input": "rough", "scale": 0.5, "offset": 0.25}},
           {"name": "n", "type": "noise", "offset": [{"input": "$time", "scale": 0.1}, 0], "seed": 4},
           {"name": "c", "type": "constant", "color": {"input": "tint"}},
           {"name": "m", "type": "gradientMap", "input": "n",
            "stops": [{"position": 1, "color": [1, 1, 1]}, {"position": 0, "color": [0, 0, 0, 0.5]}]})",
        R"({"name": "out", "usage": "diffuse", "node": "b", "channels": "rgb", "format": "dxt1"},
           {"name": "mask", "usage": "opacity", "node": "m", "channels": "a"})");
    proctex::Package package;
    std::string error;
    ASSERT_TRUE(CompilePackage(text, "pkg.json", package, error)) << error;
    ASSERT_EQ(package.graphs.size(), 1u);
    const Graph& g = package.graphs[0];
    // The declared inputs, then the size and seed every graph gets.
    ASSERT_EQ(g.inputs.size(), 6u);
    EXPECT_EQ(g.inputs[4].name, "$outputsize");
    EXPECT_EQ(g.inputs[4].type, kSubstanceInputInt2);
    EXPECT_EQ(g.inputs[4].defaults[0], 8u);
    EXPECT_EQ(g.inputs[5].name, "$randomseed");
    EXPECT_EQ(g.inputs[0].type, kSubstanceInputFloat3);
    EXPECT_EQ(g.inputs[0].label, "Tint");
    EXPECT_EQ(g.inputs[0].visibleIf, "style == 1");
    EXPECT_EQ(g.inputs[0].componentLabels.size(), 3u);
    EXPECT_EQ(g.inputs[1].type, kSubstanceInputInt);
    EXPECT_EQ(g.inputs[1].choices.size(), 2u);
    EXPECT_EQ(g.inputs[2].clamp, 1);
    // Nodes in dependency order: every reference names an earlier node.
    ASSERT_EQ(g.nodes.size(), 4u);
    for (size_t i = 0; i < g.nodes.size(); ++i)
        for (uint32_t r : g.nodes[i].refs)
            if (r != kNoNode)
            {
                EXPECT_LT(r, i);
            }
    const Node& blend = g.nodes[g.outputs[0].node];
    EXPECT_EQ(blend.type, NodeType::Blend);
    EXPECT_EQ(blend.mode, 4);
    EXPECT_EQ(blend.params[0].bound, 1);
    EXPECT_EQ(blend.params[0].input, 2u);
    EXPECT_EQ(blend.params[0].scale, 0.5f);
    EXPECT_EQ(blend.params[0].offset, 0.25f);
    const Node& constant = g.nodes[blend.refs[1]];
    for (uint8_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ(constant.params[c].bound, 1);
        EXPECT_EQ(constant.params[c].component, c);
    }
    EXPECT_EQ(constant.params[3].bound, 0);
    EXPECT_EQ(constant.params[3].value, 1.0f); // alpha keeps its default
    const Node& map = g.nodes[g.outputs[1].node];
    ASSERT_EQ(map.stops.size(), 2u);
    EXPECT_EQ(map.stops[0].position, 0.0f); // sorted
    EXPECT_EQ(map.stops[1].color[3], 1.0f); // three components: opaque
    EXPECT_EQ(g.outputs[0].format, kSubstanceFormatDXT1);
    EXPECT_EQ(g.outputs[0].channels, ChannelMode::Rgb);
    EXPECT_EQ(g.outputs[1].usage, uint32_t(kSubstanceUsageOpacity));
    EXPECT_EQ(g.outputs[1].channels, ChannelMode::Alpha);
    // Identifiers: the hash of graph and name, unique.
    EXPECT_EQ(g.outputs[0].id, IdentifierHash("G", "out"));
    EXPECT_EQ(g.inputs[0].id, IdentifierHash("G", "tint"));
    std::set<uint32_t> ids;
    for (const Input& in : g.inputs)
        ids.insert(in.id);
    for (const Output& o : g.outputs)
        ids.insert(o.id);
    EXPECT_EQ(ids.size(), g.inputs.size() + g.outputs.size());
    // What the compiler writes, the kit reads back.
    const std::vector<uint8_t> assembly = WriteAssembly(package);
    proctex::Package read;
    ASSERT_EQ(ReadAssembly(assembly.data(), assembly.size(), read), 0);
    EXPECT_EQ(WriteAssembly(read), assembly);
}

TEST(ProcTexCompiler, ErrorsNameTheFileGraphAndMember)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"not JSON", "{\"graphs\": [", "bad.json: offset 12: not JSON"},
        {"no graphs", "{\"graphs\": []}", "bad.json: graphs: expected a non-empty array"},
        {"an unknown top-level member", "{\"graphs\": [], \"extra\": 1}", "bad.json: (top).extra: unknown member"},
        {"two graphs of one name",
         R"({"graphs": [{"name": "G", "nodes": [{"name": "n", "type": "noise"}],
                         "outputs": [{"name": "o", "usage": "height", "node": "n"}]},
                        {"name": "G", "nodes": [], "outputs": []}]})",
         "graphs[1].name: graph 'G' is named twice"},
        {"unknown node type", Package("", R"({"name": "x", "type": "fractal"})", kOutputs),
         "bad.json: graph 'G', nodes.x.type: unknown node type 'fractal'"},
        {"unknown mode", Package("", R"({"name": "x", "type": "cells", "mode": "voronoi"})", kOutputs),
         "graph 'G', nodes.x.mode: unknown mode 'voronoi' (distance, edges, random)"},
        {"a misspelt parameter", Package("", R"({"name": "x", "type": "noise", "octave": 3})", kOutputs),
         "graph 'G', nodes.x.octave: unknown member"},
        {"a dangling reference",
         Package("", R"({"name": "x", "type": "invert", "input": "nothing"})",
                 R"({"name": "o", "usage": "diffuse", "node": "x"})"),
         "graph 'G', nodes.x.input: unknown node 'nothing'"},
        {"a missing reference", Package("", R"({"name": "x", "type": "invert"})", kOutputs),
         "graph 'G', nodes.x.input: missing: a invert node needs its input"},
        {"a cycle",
         Package("", R"({"name": "a", "type": "invert", "input": "c"}, {"name": "b", "type": "invert", "input": "a"},
                        {"name": "c", "type": "blur", "input": "b"})",
                 R"({"name": "o", "usage": "diffuse", "node": "c"})"),
         "graph 'G', nodes.a: cycle: a -> c -> b -> a"},
        {"a node named twice",
         Package("", R"({"name": "x", "type": "noise"}, {"name": "x", "type": "checker"})", kOutputs),
         "graph 'G', nodes.x: node named twice"},
        {"an unknown input kind", Package(R"({"name": "i", "kind": "double"})", kNodes, kOutputs),
         "graph 'G', inputs.i.kind: unknown kind 'double'"},
        {"a default outside its range",
         Package(R"({"name": "i", "kind": "float", "default": 2, "min": 0, "max": 1})", kNodes, kOutputs),
         "graph 'G', inputs.i.default: default outside min and max"},
        {"a default of the wrong length",
         Package(R"({"name": "i", "kind": "float2", "default": [1]})", kNodes, kOutputs),
         "graph 'G', inputs.i.default: expected 2 numbers"},
        {"a float for an int", Package(R"({"name": "i", "kind": "int", "default": 1.5})", kNodes, kOutputs),
         "graph 'G', inputs.i.default: expected an integer"},
        {"an enum default not among its choices",
         Package(R"({"name": "i", "kind": "enum", "default": 3, "choices": [{"value": 0, "text": "a"}]})", kNodes,
                 kOutputs),
         "graph 'G', inputs.i.default: not one of the choices"},
        {"an output size outside 0-11",
         Package(R"({"name": "$outputsize", "kind": "int2", "max": [12, 12]})", kNodes, kOutputs),
         "graph 'G', inputs.$outputsize: the size range is 0 to 11"},
        {"a seed of the wrong kind", Package(R"({"name": "$randomseed", "kind": "float"})", kNodes, kOutputs),
         "graph 'G', inputs.$randomseed.kind: must be int"},
        {"a name kept for the special inputs", Package(R"({"name": "$speed", "kind": "float"})", kNodes, kOutputs),
         "graph 'G', inputs.$speed: names starting with '$' are kept"},
        {"a binding to an unknown input",
         Package("", R"({"name": "x", "type": "noise", "scale": {"input": "zoom"}})", kOutputs),
         "graph 'G', nodes.x.scale.input: unknown input 'zoom'"},
        {"a binding past the input's components",
         Package(R"({"name": "v", "kind": "float2"})",
                 R"({"name": "x", "type": "noise", "scale": {"input": "v", "component": 2}})",
                 R"({"name": "o", "usage": "diffuse", "node": "x"})"),
         "graph 'G', nodes.x.scale.component: input 'v' has 2 component(s)"},
        {"an image bound to a number",
         Package(R"({"name": "pic", "kind": "image"})", R"({"name": "x", "type": "noise", "scale": {"input": "pic"}})",
                 R"({"name": "o", "usage": "diffuse", "node": "x"})"),
         "graph 'G', nodes.x.scale.input: input 'pic' is an image"},
        {"an image node on a number input",
         Package(R"({"name": "f", "kind": "float"})", R"({"name": "x", "type": "image", "image": "f"})",
                 R"({"name": "o", "usage": "diffuse", "node": "x"})"),
         "graph 'G', nodes.x.image: input 'f' is not an image"},
        {"a parameter of the wrong length",
         Package("", R"({"name": "x", "type": "checker", "count": [1, 2, 3]})", kOutputs),
         "graph 'G', nodes.x.count: expected 2 values"},
        {"a stop outside 0-1",
         Package("", R"({"name": "x", "type": "gradient", "stops": [{"position": 1.5, "color": [1, 1, 1]}]})",
                 kOutputs),
         "graph 'G', nodes.x.stops[0].position: outside 0 to 1"},
        {"stops on a node without them", Package("", R"({"name": "x", "type": "noise", "stops": []})", kOutputs),
         "graph 'G', nodes.x.stops: a noise node has no stops"},
        {"an output of a missing node", Package("", kNodes, R"({"name": "o", "usage": "diffuse", "node": "z"})"),
         "graph 'G', outputs.o.node: unknown node 'z'"},
        {"an unknown usage", Package("", kNodes, R"({"name": "o", "usage": "albedo", "node": "b"})"),
         "graph 'G', outputs.o.usage: unknown usage 'albedo'"},
        {"an unknown format",
         Package("", kNodes, R"({"name": "o", "usage": "diffuse", "node": "b", "format": "etc2"})"),
         "graph 'G', outputs.o.format: unknown format 'etc2' (rgba, dxt1, dxt5, pvrtc)"},
        {"unknown channels",
         Package("", kNodes, R"({"name": "o", "usage": "diffuse", "node": "b", "channels": "bgr"})"),
         "graph 'G', outputs.o.channels: unknown channels 'bgr'"},
        {"two outputs of one name", Package("", kNodes, std::string(kOutputs) + ", " + kOutputs),
         "graph 'G', outputs.out: output named twice"},
    };
    for (const Case& c : cases)
    {
        proctex::Package package;
        std::string error;
        EXPECT_FALSE(CompilePackage(c.text, "bad.json", package, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(package.graphs.empty()) << c.name;
    }
}

TEST(ProcTexCompiler, CollidingHashesStayUnique)
{
    // Two graphs, each with many outputs: whatever the hashes, no identifier repeats.
    std::string graphs;
    for (int g = 0; g < 2; ++g)
    {
        std::string outputs;
        for (int o = 0; o < 300; ++o)
            outputs += std::string(o ? ", " : "") + "{\"name\": \"o" + std::to_string(o) +
                       "\", \"usage\": \"height\", \"node\": \"n\"}";
        graphs += std::string(g ? ", " : "") + "{\"name\": \"g" + std::to_string(g) +
                  "\", \"nodes\": [{\"name\": \"n\", \"type\": \"noise\"}], \"outputs\": [" + outputs + "]}";
    }
    proctex::Package package;
    std::string error;
    ASSERT_TRUE(CompilePackage("{\"graphs\": [" + graphs + "]}", "many.json", package, error)) << error;
    std::set<uint32_t> ids;
    size_t count = 0;
    for (const Graph& g : package.graphs)
    {
        for (const Output& o : g.outputs)
            ids.insert(o.id);
        for (const Input& in : g.inputs)
            ids.insert(in.id);
        count += g.outputs.size() + g.inputs.size();
    }
    EXPECT_EQ(ids.size(), count);
    EXPECT_EQ(ids.count(0), 0u);
}
} // namespace
