#include "Tools/ProceduralTextures/ProcTexCompiler.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace proctex
{
namespace
{
using Value = rapidjson::Value;

// The first error wins; later checks see the failed state and stop.
struct Failure
{
};

class Compiler
{
public:
    Compiler(const std::string& fileName) : m_File(fileName) {}

    [[noreturn]] void Fail(const std::string& member, const std::string& what)
    {
        std::string text = m_File + ": ";
        if (!m_Graph.empty())
            text += "graph '" + m_Graph + "', ";
        text += member + ": " + what;
        m_Error = text;
        throw Failure();
    }

    const std::string& Error() const { return m_Error; }

    void Run(const std::string& text, Package& out)
    {
        rapidjson::Document doc;
        doc.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(text.c_str(), text.size());
        if (doc.HasParseError())
            Fail("offset " + std::to_string(doc.GetErrorOffset()),
                 std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()));
        if (!doc.IsObject())
            Fail("(top)", "expected an object with \"graphs\"");
        Known(doc, "(top)", {"graphs"});
        if (!doc.HasMember("graphs") || !doc["graphs"].IsArray() || doc["graphs"].Empty())
            Fail("graphs", "expected a non-empty array of graphs");
        const Value& graphs = doc["graphs"];
        if (graphs.Size() > kMaxGraphs)
            Fail("graphs", "more than " + std::to_string(kMaxGraphs) + " graphs");
        std::set<std::string> names;
        for (rapidjson::SizeType g = 0; g < graphs.Size(); ++g)
        {
            m_Graph.clear();
            const std::string where = "graphs[" + std::to_string(g) + "]";
            const Value& graph = graphs[g];
            if (!graph.IsObject())
                Fail(where, "expected an object");
            const std::string name = String(graph, "name", where + ".name", true);
            if (name.empty())
                Fail(where + ".name", "a graph needs a name");
            if (!names.insert(name).second)
                Fail(where + ".name", "graph '" + name + "' is named twice");
            m_Graph = name;
            out.graphs.push_back(CompileGraph(graph));
        }
        m_Graph.clear();
        // Identifiers unique in the package.
        std::set<uint32_t> used;
        for (Graph& graph : out.graphs)
        {
            for (Input& in : graph.inputs)
                in.id = Unique(used, IdentifierHash(graph.name, in.name));
            for (Output& o : graph.outputs)
                o.id = Unique(used, IdentifierHash(graph.name, o.name));
        }
    }

private:
    static uint32_t Unique(std::set<uint32_t>& used, uint32_t id)
    {
        while (id == 0 || used.count(id) != 0)
            ++id;
        used.insert(id);
        return id;
    }

    void Known(const Value& object, const std::string& where, std::initializer_list<const char*> members,
               const std::set<std::string>* more = nullptr)
    {
        for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m)
        {
            const std::string key = m->name.GetString();
            bool found = more != nullptr && more->count(key) != 0;
            for (const char* k : members)
                found = found || key == k;
            if (!found)
                Fail(where + "." + key, "unknown member");
        }
    }

    std::string String(const Value& object, const char* key, const std::string& where, bool required)
    {
        if (!object.HasMember(key))
        {
            if (required)
                Fail(where, "missing");
            return {};
        }
        if (!object[key].IsString())
            Fail(where, "expected a string");
        const std::string s(object[key].GetString(), object[key].GetStringLength());
        if (s.size() > kMaxString)
            Fail(where, "longer than " + std::to_string(kMaxString) + " bytes");
        return s;
    }

    float Number(const Value& v, const std::string& where)
    {
        if (v.IsBool())
            return v.GetBool() ? 1.0f : 0.0f;
        if (!v.IsNumber())
            Fail(where, "expected a number");
        const double d = v.GetDouble();
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38)
            Fail(where, "number out of range");
        return float(d);
    }

    // A value of `components` numbers (a number alone for one component) into bits by type.
    void Numbers(const Value& v, int32_t type, const std::string& where, uint32_t bits[4])
    {
        const uint32_t components = TypeComponents(type);
        auto one = [&](const Value& item, const std::string& at) -> uint32_t {
            if (TypeIsFloat(type))
                return FloatBits(Number(item, at));
            if (item.IsBool())
                return item.GetBool() ? 1u : 0u;
            if (!item.IsInt())
                Fail(at, "expected an integer");
            return uint32_t(item.GetInt());
        };
        if (components == 1 && !v.IsArray())
        {
            bits[0] = one(v, where);
            return;
        }
        if (!v.IsArray() || v.Size() != components)
            Fail(where, "expected " + std::to_string(components) + " numbers");
        for (uint32_t c = 0; c < components; ++c)
            bits[c] = one(v[c], where + "[" + std::to_string(c) + "]");
    }

    static double AsNumber(uint32_t bits, int32_t type)
    {
        return TypeIsFloat(type) ? double(BitsFloat(bits)) : double(int32_t(bits));
    }

    Input CompileInput(const Value& v, const std::string& where, const std::set<std::string>& taken)
    {
        if (!v.IsObject())
            Fail(where, "expected an object");
        Known(v, where,
              {"name", "label", "group", "visibleIf", "kind", "default", "min", "max", "step", "clamp",
               "componentLabels", "choices"});
        Input in;
        in.name = String(v, "name", where + ".name", true);
        if (in.name.empty())
            Fail(where + ".name", "an input needs a name");
        const std::string at = "inputs." + in.name;
        if (taken.count(in.name) != 0)
            Fail(at, "input named twice");
        in.label = String(v, "label", at + ".label", false);
        in.group = String(v, "group", at + ".group", false);
        in.visibleIf = String(v, "visibleIf", at + ".visibleIf", false);
        const std::string kind = String(v, "kind", at + ".kind", true);
        const int32_t k = KindFromName(kind);
        if (k < 0)
            Fail(at + ".kind", "unknown kind '" + kind + "'");
        in.kind = uint8_t(k);
        in.type = InternalType(in.kind);
        struct Special
        {
            const char* name;
            int32_t type;
        };
        static const Special kSpecials[] = {
            {"$outputsize", kSubstanceInputInt2}, {"$randomseed", kSubstanceInputInt}, {"$time", kSubstanceInputFloat}};
        bool special = false;
        for (const Special& s : kSpecials)
            if (in.name == s.name)
            {
                special = true;
                if (in.type != s.type || in.kind == kSubstanceKindBool || in.kind == kSubstanceKindEnum)
                    Fail(at + ".kind", std::string("must be ") + (s.type == kSubstanceInputInt2  ? "int2"
                                                                  : s.type == kSubstanceInputInt ? "int"
                                                                                                 : "float"));
            }
        if (!special && in.name[0] == '$')
            Fail(at, "names starting with '$' are kept for $outputsize, $randomseed and $time");
        const bool image = in.type == kSubstanceInputImage;
        if (image && (v.HasMember("default") || v.HasMember("min") || v.HasMember("max")))
            Fail(at, "an image input has no default, min or max");
        if (!image)
        {
            if (v.HasMember("default"))
                Numbers(v["default"], in.type, at + ".default", in.defaults);
            if (v.HasMember("min"))
                Numbers(v["min"], in.type, at + ".min", in.minimum);
            if (v.HasMember("max"))
                Numbers(v["max"], in.type, at + ".max", in.maximum);
            if (in.kind == kSubstanceKindBool)
                for (uint32_t b : {in.defaults[0]})
                    if (b > 1)
                        Fail(at + ".default", "a bool is true or false");
            const uint32_t components = TypeComponents(in.type);
            if (in.name == "$outputsize")
            {
                if (!v.HasMember("default"))
                    in.defaults[0] = in.defaults[1] = 8;
                if (!v.HasMember("min"))
                    in.minimum[0] = in.minimum[1] = 0;
                if (!v.HasMember("max"))
                    in.maximum[0] = in.maximum[1] = kMaxLog2Size;
                for (uint32_t c = 0; c < 2; ++c)
                    if (int32_t(in.minimum[c]) < 0 || int32_t(in.maximum[c]) > int32_t(kMaxLog2Size))
                        Fail(at, "the size range is 0 to 11 (log2 of 1 to 2048)");
                in.clamp = 1;
            }
            const bool ranged = v.HasMember("min") && v.HasMember("max");
            if (ranged || in.name == "$outputsize")
                for (uint32_t c = 0; c < components; ++c)
                {
                    const double lo = AsNumber(in.minimum[c], in.type), hi = AsNumber(in.maximum[c], in.type);
                    const double d = AsNumber(in.defaults[c], in.type);
                    if (lo > hi)
                        Fail(at + ".min", "min above max");
                    if (d < lo || d > hi)
                        Fail(at + ".default", "default outside min and max");
                }
            if (v.HasMember("clamp"))
            {
                if (!v["clamp"].IsBool())
                    Fail(at + ".clamp", "expected true or false");
                if (v["clamp"].GetBool() && !ranged && in.name != "$outputsize")
                    Fail(at + ".clamp", "clamping needs min and max");
                in.clamp = v["clamp"].GetBool() || in.name == "$outputsize" ? 1 : 0;
            }
        }
        if (v.HasMember("step"))
            in.step = Number(v["step"], at + ".step");
        if (v.HasMember("componentLabels"))
        {
            const Value& labels = v["componentLabels"];
            if (!labels.IsArray() || labels.Size() > TypeComponents(in.type) || labels.Size() == 0)
                Fail(at + ".componentLabels", "expected one string per component");
            for (rapidjson::SizeType i = 0; i < labels.Size(); ++i)
            {
                if (!labels[i].IsString())
                    Fail(at + ".componentLabels[" + std::to_string(i) + "]", "expected a string");
                in.componentLabels.push_back(labels[i].GetString());
            }
        }
        if (in.kind == kSubstanceKindEnum)
        {
            if (!v.HasMember("choices") || !v["choices"].IsArray() || v["choices"].Empty())
                Fail(at + ".choices", "an enum needs a non-empty array of {value, text}");
            const Value& choices = v["choices"];
            if (choices.Size() > kMaxChoices)
                Fail(at + ".choices", "too many choices");
            bool defaultFound = false;
            for (rapidjson::SizeType i = 0; i < choices.Size(); ++i)
            {
                const std::string cw = at + ".choices[" + std::to_string(i) + "]";
                const Value& c = choices[i];
                if (!c.IsObject() || !c.HasMember("value") || !c["value"].IsInt())
                    Fail(cw, "expected {\"value\": integer, \"text\": string}");
                Known(c, cw, {"value", "text"});
                Choice choice;
                choice.value = c["value"].GetInt();
                choice.text = String(c, "text", cw + ".text", true);
                for (const Choice& other : in.choices)
                    if (other.value == choice.value)
                        Fail(cw + ".value", "value listed twice");
                defaultFound = defaultFound || int32_t(in.defaults[0]) == choice.value;
                in.choices.push_back(choice);
            }
            if (!defaultFound)
                Fail(at + ".default", "not one of the choices");
        }
        else if (v.HasMember("choices"))
            Fail(at + ".choices", "only an enum has choices");
        return in;
    }

    // One parameter slot group of a node: number(s) or bindings.
    void CompileParam(const Value& v, const ParamSchema& schema, const std::string& where, const Graph& graph,
                      Param* slots)
    {
        auto binding = [&](const Value& b, const std::string& at, uint32_t defaultComponent, Param& p) {
            Known(b, at, {"input", "component", "scale", "offset"});
            const std::string name = String(b, "input", at + ".input", true);
            const auto found = std::find_if(graph.inputs.begin(), graph.inputs.end(),
                                            [&](const Input& in) { return in.name == name; });
            if (found == graph.inputs.end())
                Fail(at + ".input", "unknown input '" + name + "'");
            if (found->type == kSubstanceInputImage)
                Fail(at + ".input", "input '" + name + "' is an image; only an image node takes it");
            p.bound = 1;
            p.input = uint32_t(found - graph.inputs.begin());
            p.component = uint8_t(defaultComponent);
            if (b.HasMember("component"))
            {
                if (!b["component"].IsUint())
                    Fail(at + ".component", "expected a component number");
                p.component = uint8_t(std::min(b["component"].GetUint(), 255u));
            }
            if (p.component >= TypeComponents(found->type))
                Fail(at + ".component",
                     "input '" + name + "' has " + std::to_string(TypeComponents(found->type)) + " component(s)");
            p.scale = b.HasMember("scale") ? Number(b["scale"], at + ".scale") : 1.0f;
            p.offset = b.HasMember("offset") ? Number(b["offset"], at + ".offset") : 0.0f;
        };
        auto scalar = [&](const Value& item, const std::string& at, uint32_t component, Param& p) {
            if (item.IsObject())
                binding(item, at, component, p);
            else
            {
                p = Param();
                p.value = Number(item, at);
            }
        };
        if (schema.components == 1)
        {
            scalar(v, where, 0, slots[0]);
            return;
        }
        if (v.IsObject())
        {
            // One binding for the whole value: the input's components in order.
            if (v.HasMember("component"))
                Fail(where + ".component", "a binding of the whole value takes the input's components in order");
            // Components past the input's keep their defaults (a colour3 on an RGBA colour).
            binding(v, where, 0, slots[0]);
            const uint32_t available = TypeComponents(graph.inputs[slots[0].input].type);
            for (uint32_t c = 1; c < schema.components && c < available; ++c)
                binding(v, where, c, slots[c]);
            return;
        }
        if (!v.IsArray() || v.Size() != schema.components)
            Fail(where, "expected " + std::to_string(schema.components) + " values");
        for (uint32_t c = 0; c < schema.components; ++c)
            scalar(v[c], where + "[" + std::to_string(c) + "]", c, slots[c]);
    }

    void Stops(const Value& v, const std::string& where, std::vector<Stop>& stops)
    {
        if (!v.IsArray() || v.Empty() || v.Size() > kMaxStops)
            Fail(where, "expected 1 to " + std::to_string(kMaxStops) + " stops");
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
        {
            const std::string at = where + "[" + std::to_string(i) + "]";
            const Value& s = v[i];
            if (!s.IsObject() || !s.HasMember("position") || !s.HasMember("color"))
                Fail(at, "expected {\"position\": number, \"color\": [r, g, b(, a)]}");
            Known(s, at, {"position", "color"});
            Stop stop;
            stop.position = Number(s["position"], at + ".position");
            if (stop.position < 0.0f || stop.position > 1.0f)
                Fail(at + ".position", "outside 0 to 1");
            const Value& c = s["color"];
            if (!c.IsArray() || (c.Size() != 3 && c.Size() != 4))
                Fail(at + ".color", "expected 3 or 4 numbers");
            for (rapidjson::SizeType k = 0; k < c.Size(); ++k)
                stop.color[k] = Number(c[k], at + ".color[" + std::to_string(k) + "]");
            stops.push_back(stop);
        }
        std::stable_sort(stops.begin(), stops.end(),
                         [](const Stop& a, const Stop& b) { return a.position < b.position; });
    }

    Graph CompileGraph(const Value& v)
    {
        Known(v, "graph", {"name", "inputs", "nodes", "outputs"});
        Graph graph;
        graph.name = m_Graph;
        std::set<std::string> inputNames;
        if (v.HasMember("inputs"))
        {
            const Value& inputs = v["inputs"];
            if (!inputs.IsArray() || inputs.Size() > kMaxInputs)
                Fail("inputs", "expected an array of inputs");
            for (rapidjson::SizeType i = 0; i < inputs.Size(); ++i)
            {
                graph.inputs.push_back(CompileInput(inputs[i], "inputs[" + std::to_string(i) + "]", inputNames));
                inputNames.insert(graph.inputs.back().name);
            }
        }
        // Every graph has a size and a seed the engine and its callers can set.
        if (inputNames.count("$outputsize") == 0)
        {
            Input in;
            in.name = "$outputsize";
            in.kind = kSubstanceKindInt2;
            in.type = kSubstanceInputInt2;
            in.defaults[0] = in.defaults[1] = 8;
            in.maximum[0] = in.maximum[1] = kMaxLog2Size;
            in.clamp = 1;
            graph.inputs.push_back(in);
        }
        if (inputNames.count("$randomseed") == 0)
        {
            Input in;
            in.name = "$randomseed";
            in.kind = kSubstanceKindInt;
            in.type = kSubstanceInputInt;
            graph.inputs.push_back(in);
        }

        if (!v.HasMember("nodes") || !v["nodes"].IsArray() || v["nodes"].Empty())
            Fail("nodes", "expected a non-empty array of nodes");
        const Value& nodes = v["nodes"];
        if (nodes.Size() > kMaxNodes)
            Fail("nodes", "more than " + std::to_string(kMaxNodes) + " nodes");
        std::map<std::string, uint32_t> byName;
        std::vector<std::string> names;
        for (rapidjson::SizeType i = 0; i < nodes.Size(); ++i)
        {
            const std::string at = "nodes[" + std::to_string(i) + "]";
            if (!nodes[i].IsObject())
                Fail(at, "expected an object");
            const std::string name = String(nodes[i], "name", at + ".name", true);
            if (name.empty())
                Fail(at + ".name", "a node needs a name");
            if (!byName.emplace(name, i).second)
                Fail("nodes." + name, "node named twice");
            names.push_back(name);
        }
        // Nodes in text order; references as text indices, sorted after the cycle check.
        std::vector<Node> parsed(nodes.Size());
        for (rapidjson::SizeType i = 0; i < nodes.Size(); ++i)
        {
            const Value& n = nodes[i];
            const std::string at = "nodes." + names[i];
            const std::string type = String(n, "type", at + ".type", true);
            int32_t t = -1;
            for (int32_t k = 0; k < int32_t(NodeType::Count); ++k)
                if (type == Schema(NodeType(k)).name)
                    t = k;
            if (t < 0)
                Fail(at + ".type", "unknown node type '" + type + "'");
            Node node;
            node.type = NodeType(t);
            const NodeSchema& schema = Schema(node.type);
            std::set<std::string> allowed;
            for (uint32_t r = 0; r < schema.refCount; ++r)
                allowed.insert(schema.refs[r]);
            for (uint32_t p = 0; p < schema.paramCount; ++p)
                allowed.insert(schema.params[p].name);
            Known(n, at, {"name", "type", "mode", "stops"}, &allowed);
            if (n.HasMember("mode"))
            {
                const std::string mode = String(n, "mode", at + ".mode", true);
                int32_t m = -1;
                std::string listed;
                for (int32_t k = 0; k < 10 && schema.modes[k] != nullptr; ++k)
                {
                    if (mode == schema.modes[k])
                        m = k;
                    listed += std::string(k ? ", " : "") + schema.modes[k];
                }
                if (m < 0)
                    Fail(at + ".mode", listed.empty() ? "a " + type + " node has no mode"
                                                      : "unknown mode '" + mode + "' (" + listed + ")");
                node.mode = uint16_t(m);
            }
            if (n.HasMember("stops"))
            {
                if (!schema.hasStops)
                    Fail(at + ".stops", "a " + type + " node has no stops");
                Stops(n["stops"], at + ".stops", node.stops);
            }
            node.refs.assign(schema.refCount, kNoNode);
            for (uint32_t r = 0; r < schema.refCount; ++r)
            {
                const char* key = schema.refs[r];
                if (!n.HasMember(key))
                {
                    if (r < schema.minRefs)
                        Fail(at + "." + key, "missing: a " + type + " node needs its " + key);
                    continue;
                }
                const std::string target = String(n, key, at + "." + key, true);
                const auto found = byName.find(target);
                if (found == byName.end())
                    Fail(at + "." + key, "unknown node '" + target + "'");
                node.refs[r] = found->second;
            }
            node.params.resize(ParamSlots(node.type));
            for (uint32_t p = 0; p < schema.paramCount; ++p)
            {
                const ParamSchema& ps = schema.params[p];
                Param* slots = node.params.data() + ParamSlot(node.type, p);
                for (uint32_t c = 0; c < ps.components; ++c)
                    slots[c].value = ps.defaults[c];
                if (node.type == NodeType::Image)
                {
                    const std::string target = String(n, ps.name, at + "." + ps.name, true);
                    const auto found = std::find_if(graph.inputs.begin(), graph.inputs.end(),
                                                    [&](const Input& in) { return in.name == target; });
                    if (found == graph.inputs.end())
                        Fail(at + "." + ps.name, "unknown input '" + target + "'");
                    if (found->type != kSubstanceInputImage)
                        Fail(at + "." + ps.name, "input '" + target + "' is not an image");
                    slots[0] = Param();
                    slots[0].bound = 1;
                    slots[0].input = uint32_t(found - graph.inputs.begin());
                    continue;
                }
                if (n.HasMember(ps.name))
                    CompileParam(n[ps.name], ps, at + "." + ps.name, graph, slots);
            }
            parsed[i] = std::move(node);
        }
        // Cycles: depth-first, naming the loop.
        std::vector<int> state(parsed.size(), 0);
        std::vector<uint32_t> order, path;
        std::function<void(uint32_t)> visit = [&](uint32_t i) {
            if (state[i] == 2)
                return;
            if (state[i] == 1)
            {
                std::string loop;
                auto start = std::find(path.begin(), path.end(), i);
                for (auto it = start; it != path.end(); ++it)
                    loop += names[*it] + " -> ";
                Fail("nodes." + names[i], "cycle: " + loop + names[i]);
            }
            state[i] = 1;
            path.push_back(i);
            for (uint32_t r : parsed[i].refs)
                if (r != kNoNode)
                    visit(r);
            path.pop_back();
            state[i] = 2;
            order.push_back(i);
        };
        for (uint32_t i = 0; i < parsed.size(); ++i)
            visit(i);
        std::vector<uint32_t> position(parsed.size());
        for (uint32_t k = 0; k < order.size(); ++k)
            position[order[k]] = k;
        for (uint32_t k : order)
        {
            Node node = parsed[k];
            for (uint32_t& r : node.refs)
                if (r != kNoNode)
                    r = position[r];
            graph.nodes.push_back(std::move(node));
        }

        if (!v.HasMember("outputs") || !v["outputs"].IsArray() || v["outputs"].Empty())
            Fail("outputs", "expected a non-empty array of outputs");
        const Value& outputs = v["outputs"];
        if (outputs.Size() > kMaxOutputs)
            Fail("outputs", "too many outputs");
        std::set<std::string> outputNames;
        for (rapidjson::SizeType i = 0; i < outputs.Size(); ++i)
        {
            const std::string where = "outputs[" + std::to_string(i) + "]";
            const Value& o = outputs[i];
            if (!o.IsObject())
                Fail(where, "expected an object");
            Known(o, where, {"name", "usage", "node", "channels", "format"});
            Output out;
            out.name = String(o, "name", where + ".name", true);
            if (out.name.empty())
                Fail(where + ".name", "an output needs a name");
            const std::string at = "outputs." + out.name;
            if (!outputNames.insert(out.name).second)
                Fail(at, "output named twice");
            const std::string usage = String(o, "usage", at + ".usage", true);
            const int32_t u = UsageFromName(usage);
            if (u < 0)
                Fail(at + ".usage", "unknown usage '" + usage + "'");
            out.usage = uint32_t(u);
            const std::string node = String(o, "node", at + ".node", true);
            const auto found = byName.find(node);
            if (found == byName.end())
                Fail(at + ".node", "unknown node '" + node + "'");
            out.node = position[found->second];
            if (o.HasMember("channels"))
            {
                const std::string channels = String(o, "channels", at + ".channels", true);
                int32_t c = -1;
                for (int32_t k = 0; k < int32_t(ChannelMode::Count); ++k)
                    if (channels == ChannelModeName(ChannelMode(k)))
                        c = k;
                if (c < 0)
                    Fail(at + ".channels", "unknown channels '" + channels + "' (rgba, rgb, r, g, b, a)");
                out.channels = ChannelMode(c);
            }
            if (o.HasMember("format"))
            {
                const std::string format = String(o, "format", at + ".format", true);
                const int32_t f = FormatFromName(format);
                if (f < 0)
                    Fail(at + ".format", "unknown format '" + format + "' (rgba, dxt1, dxt5, pvrtc)");
                out.format = uint8_t(f);
            }
            graph.outputs.push_back(out);
        }
        return graph;
    }

    std::string m_File;
    std::string m_Graph;
    std::string m_Error;
};
} // namespace

bool CompilePackage(const std::string& text, const std::string& fileName, Package& out, std::string& error)
{
    out = Package();
    Compiler compiler(fileName);
    try
    {
        compiler.Run(text, out);
    }
    catch (const Failure&)
    {
        error = compiler.Error();
        out = Package();
        return false;
    }
    error.clear();
    return true;
}

bool CompilePackageFile(const std::string& path, Package& out, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return CompilePackage(text.str(), path, out, error);
}

uint32_t IdentifierHash(const std::string& graph, const std::string& name)
{
    uint32_t h = 2166136261u;
    auto add = [&](unsigned char c) {
        h ^= c;
        h *= 16777619u;
    };
    for (char c : graph)
        add(static_cast<unsigned char>(c));
    add('/');
    for (char c : name)
        add(static_cast<unsigned char>(c));
    return h == 0 ? 1 : h;
}

int32_t KindFromName(const std::string& name)
{
    static const char* const kNames[] = {"bool", "float", "float2", "float3", "float4", "int",  "int2",
                                         "int3", "int4",  "color3", "color4", "enum",   "image"};
    for (int32_t k = 0; k < int32_t(kSubstanceKindCount); ++k)
        if (name == kNames[k])
            return k;
    return -1;
}

int32_t UsageFromName(const std::string& name)
{
    static const char* const kNames[] = {"diffuse", "normal",    "height",   "emissive", "specular",
                                         "opacity", "roughness", "metallic", "occlusion"};
    for (int32_t k = 0; k < 9; ++k)
        if (name == kNames[k])
            return k + 1;
    return -1;
}

int32_t FormatFromName(const std::string& name)
{
    if (name == "rgba")
        return kSubstanceFormatRGBA8;
    if (name == "dxt1")
        return kSubstanceFormatDXT1;
    if (name == "dxt5")
        return kSubstanceFormatDXT5;
    if (name == "pvrtc")
        return kSubstanceFormatPVRTC4;
    return -1;
}

const char* FormatName(int32_t format)
{
    switch (format)
    {
        case kSubstanceFormatDXT1: return "dxt1";
        case kSubstanceFormatDXT5: return "dxt5";
        case kSubstanceFormatPVRTC4: return "pvrtc";
        default: return "rgba";
    }
}
} // namespace proctex
