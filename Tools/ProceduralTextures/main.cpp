// quellin-proctex: renders the outputs of one graph of a procedural-texture package to PNG files.
//
//     quellin-proctex PACKAGE.json --graph NAME [--size N] [--set INPUT=V[,V...]]... [--seed N]
//                     [--time T] [--format rgba|dxt1|dxt5|pvrtc] [--out DIR]
//
// One PNG per output, DIR/GRAPH_OUTPUT.png (DIR defaults to "."); compressed formats are decoded
// back to RGBA for the file. Exit 0 on success, 2 on a bad command line or package (the message
// names the file and member), 1 when the kit fails.
#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Kits/ProceduralTextures/ProcTexGraph.h"
#include "Kits/ProceduralTextures/ProceduralTextures.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/ProceduralTextures/ProcTexCompiler.h"

namespace
{
const char kUsage[] =
    "usage: quellin-proctex PACKAGE.json --graph NAME [--size N] [--set INPUT=V[,V...]]... [--seed N]\n"
    "                       [--time T] [--format rgba|dxt1|dxt5|pvrtc] [--out DIR]\n"
    "\n"
    "Renders every output of graph NAME at N x N (a power of two, 1 to 2048; default the graph's\n"
    "$outputsize) into DIR/NAME_OUTPUT.png. --set gives an input a value (numbers separated by\n"
    "commas, true/false for a bool, a choice's value or text for an enum), --seed and --time set\n"
    "$randomseed and $time, --format encodes every output in that format (decoded back for the PNG).\n"
    "Exit status: 0 done, 1 the kit failed, 2 a bad command line or package.\n"
    "See Tools/ProceduralTextures/README.md.\n";

struct Options
{
    std::string package, graph, out = ".";
    int32_t size = 0;
    std::vector<std::pair<std::string, std::string>> sets;
    bool hasSeed = false, hasTime = false;
    int32_t seed = 0;
    float time = 0.0f;
    int32_t format = -1;
};

int Usage(const std::string& message)
{
    std::fprintf(stderr, "quellin-proctex: %s\n", message.c_str());
    return 2;
}

bool ParseInt(const std::string& text, int32_t& out)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = int32_t(v);
    return true;
}

bool ParseFloat(const std::string& text, float& out)
{
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

// A --set value into the input's four value slots; "" or the reason it does not fit.
std::string ParseValue(const proctex::Input& in, const std::string& text, uint32_t bits[4])
{
    const uint32_t components = proctex::TypeComponents(in.type);
    if (in.type == kSubstanceInputImage)
        return "is an image input; the tool cannot set it";
    if (in.kind == kSubstanceKindBool)
    {
        if (text == "true" || text == "1")
            bits[0] = 1;
        else if (text == "false" || text == "0")
            bits[0] = 0;
        else
            return "expects true or false";
        return "";
    }
    if (in.kind == kSubstanceKindEnum)
    {
        for (const proctex::Choice& c : in.choices)
            if (c.text == text || std::to_string(c.value) == text)
            {
                bits[0] = uint32_t(c.value);
                return "";
            }
        std::string listed;
        for (const proctex::Choice& c : in.choices)
            listed += (listed.empty() ? "" : ", ") + c.text;
        return "expects one of " + listed;
    }
    const std::vector<std::string> parts = Split(text);
    if (parts.size() != components)
        return "expects " + std::to_string(components) + " number(s) separated by commas";
    for (uint32_t c = 0; c < components; ++c)
    {
        if (proctex::TypeIsFloat(in.type))
        {
            float f;
            if (!ParseFloat(parts[c], f))
                return "'" + parts[c] + "' is not a number";
            bits[c] = proctex::FloatBits(f);
        }
        else
        {
            int32_t v;
            if (!ParseInt(parts[c], v))
                return "'" + parts[c] + "' is not an integer";
            bits[c] = uint32_t(v);
        }
    }
    return "";
}

struct Collected
{
    std::vector<SubstanceOutputData> outputs;
};

void* Allocate(void*, size_t size, size_t alignment)
{
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void Release(void*, void* block)
{
    std::free(block);
}

void Deliver(void* user, SubstanceHandle*, const SubstanceOutputData* output)
{
    static_cast<Collected*>(user)->outputs.push_back(*output);
}

bool WritePng(const std::string& path, int32_t width, int32_t height, const uint8_t* rgba)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr) != 0;
}

int Run(const Options& options)
{
    proctex::Package package;
    std::string error;
    if (!proctex::CompilePackageFile(options.package, package, error))
        return Usage(error);
    const proctex::Graph* graph = nullptr;
    std::string names;
    for (const proctex::Graph& g : package.graphs)
    {
        names += (names.empty() ? "" : ", ") + g.name;
        if (g.name == options.graph)
            graph = &g;
    }
    if (graph == nullptr)
        return Usage(options.package + ": --graph: no graph '" + options.graph + "' (graphs: " + names + ")");

    // Input values by name, checked before the kit is started.
    struct Setting
    {
        uint32_t id;
        int32_t type;
        uint32_t bits[4];
    };
    std::vector<Setting> settings;
    auto find = [&](const std::string& name) -> const proctex::Input* {
        for (const proctex::Input& in : graph->inputs)
            if (in.name == name)
                return &in;
        return nullptr;
    };
    auto add = [&](const proctex::Input& in, const uint32_t bits[4]) {
        Setting s{in.id, in.type, {bits[0], bits[1], bits[2], bits[3]}};
        settings.push_back(s);
    };
    for (const auto& [name, text] : options.sets)
    {
        const proctex::Input* in = find(name);
        if (in == nullptr)
            return Usage(options.package + ": graph '" + graph->name + "', --set " + name + ": no such input");
        uint32_t bits[4] = {0, 0, 0, 0};
        const std::string fault = ParseValue(*in, text, bits);
        if (!fault.empty())
            return Usage(options.package + ": graph '" + graph->name + "', --set " + name + ": " + fault);
        add(*in, bits);
    }
    if (options.size > 0)
    {
        const uint32_t log2 = uint32_t(std::lround(std::log2(double(options.size))));
        const uint32_t bits[4] = {log2, log2, 0, 0};
        add(*find("$outputsize"), bits);
    }
    if (options.hasSeed)
    {
        const uint32_t bits[4] = {uint32_t(options.seed), 0, 0, 0};
        add(*find("$randomseed"), bits);
    }
    if (options.hasTime)
    {
        const proctex::Input* in = find("$time");
        if (in == nullptr)
            return Usage(options.package + ": graph '" + graph->name + "', --time: the graph has no $time input");
        const uint32_t bits[4] = {proctex::FloatBits(options.time), 0, 0, 0};
        add(*in, bits);
    }

    const std::vector<uint8_t> assembly = proctex::WriteAssembly(package);
    SubstanceLinkerContext* linkerContext = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    int32_t r = SubstanceLinker::ContextInit(&linkerContext, kSubstanceLinkerApiVersion, kSubstanceLinkerPlatform);
    if (r == 0)
        r = SubstanceLinker::HandleInit(linkerContext, &linker);
    if (r == 0)
        r = substanceLinkerHandlePushAssemblyMemory(linker, assembly.data(), assembly.size());
    std::vector<std::pair<uint32_t, std::string>> wanted; // linked identifier, output name
    for (const proctex::Output& o : graph->outputs)
    {
        if (r != 0)
            break;
        uint32_t id = o.id;
        if (options.format >= 0 && options.format != o.format)
        {
            SubstanceLinkerChannel channels[4];
            for (int c = 0; c < 4; ++c)
                channels[c] = {o.id, c, 0.0f, 1.0f};
            r = SubstanceLinker::HandleCreateOutput(linker, options.format, 0, kSubstanceCreateOutputChannels, channels,
                                                    0, &id);
        }
        if (r == 0)
            r = substanceLinkerHandleSelectOutputs(linker, kSubstanceSelectOutput, id);
        wanted.emplace_back(id, o.name);
    }
    const void* linked = nullptr;
    size_t linkedSize = 0;
    if (r == 0)
        r = substanceLinkerHandleLink(linker, &linked, &linkedSize);

    Collected collected;
    const SubstanceEngineCallbacks callbacks{&collected, Allocate, Release, Deliver};
    SubstanceContext* context = nullptr;
    SubstanceHandle* handle = nullptr;
    if (r == 0)
        r = SubstanceEngine::ContextInit(&context, &callbacks);
    if (r == 0)
        r = substanceHandleInit(&handle, context, linked, linkedSize, nullptr);
    for (uint32_t index = 0; r == 0; ++index)
    {
        SubstanceInputDesc desc;
        if (SubstanceEngine::HandleOpD(handle, index, &desc) != 0)
            break;
        for (const Setting& s : settings)
            if (s.id == desc.identifier)
                r = SubstanceEngine::HandleOpC(handle, 0, index, s.type, s.bits, nullptr);
    }
    std::vector<uint32_t> ids;
    for (const auto& w : wanted)
        ids.push_back(w.first);
    if (r == 0)
        r = SubstanceEngine::HandlePushOutputs(handle, kSubstancePushIdentifiers, ids.data(), uint32_t(ids.size()),
                                               nullptr);
    if (r == 0)
        r = SubstanceEngine::HandleCompute(handle, 0);
    if (handle)
        SubstanceEngine::HandleRelease(handle);
    if (context)
        SubstanceEngine::ContextRelease(context);
    if (linker)
        SubstanceLinker::HandleOpA(linker);
    if (linkerContext)
        SubstanceLinker::ContextRelease(linkerContext);
    if (r != 0)
    {
        for (SubstanceOutputData& o : collected.outputs)
            std::free(o.pixels);
        std::fprintf(stderr, "quellin-proctex: %s: graph '%s': %s\n", options.package.c_str(), graph->name.c_str(),
                     SubstanceKitErrorText(r));
        return 1;
    }

    mkdir(options.out.c_str(), 0777);
    int status = 0;
    for (const SubstanceOutputData& o : collected.outputs)
    {
        std::string name;
        for (const auto& w : wanted)
            if (w.first == o.outputId)
                name = w.second;
        const int32_t width = int32_t(o.descriptor & 0xFFFF), height = int32_t((o.descriptor >> 16) & 0xFFFF);
        const int32_t format = int32_t((o.descriptor >> 32) & 0xFF);
        std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
        bool decoded = true;
        if (format == kSubstanceFormatRGBA8)
            std::memcpy(rgba.data(), o.pixels, rgba.size());
        else
        {
            const int32_t textureFormat = format == kSubstanceFormatDXT1   ? kTexFormatDXT1
                                          : format == kSubstanceFormatDXT5 ? kTexFormatDXT5
                                                                           : kTexFormatPVRTC_RGBA4;
            decoded = DecompressNativeTextureFormat(textureFormat, kTexFormatRGBA32, width, height, o.pixels, o.size,
                                                    width, height, rgba.data());
        }
        const std::string path = options.out + "/" + graph->name + "_" + name + ".png";
        if (!decoded || !WritePng(path, width, height, rgba.data()))
        {
            std::fprintf(stderr, "quellin-proctex: %s: cannot be written\n", path.c_str());
            status = 1;
        }
        else
            std::printf("%s %dx%d %s\n", path.c_str(), width, height, proctex::FormatName(format));
        std::free(o.pixels);
    }
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg.rfind("--", 0) != 0)
        {
            if (!options.package.empty())
                return Usage("more than one package given ('" + arg + "')");
            options.package = arg;
            continue;
        }
        if (!value(v))
            return Usage(arg + " needs a value");
        if (arg == "--graph")
            options.graph = v;
        else if (arg == "--out")
            options.out = v;
        else if (arg == "--size")
        {
            if (!ParseInt(v, options.size) || options.size < 1 || options.size > 2048 ||
                (options.size & (options.size - 1)) != 0)
                return Usage("--size: '" + v + "' is not a power of two from 1 to 2048");
        }
        else if (arg == "--seed")
        {
            if (!ParseInt(v, options.seed))
                return Usage("--seed: '" + v + "' is not an integer");
            options.hasSeed = true;
        }
        else if (arg == "--time")
        {
            if (!ParseFloat(v, options.time))
                return Usage("--time: '" + v + "' is not a number");
            options.hasTime = true;
        }
        else if (arg == "--format")
        {
            options.format = proctex::FormatFromName(v);
            if (options.format < 0)
                return Usage("--format: '" + v + "' is not rgba, dxt1, dxt5 or pvrtc");
        }
        else if (arg == "--set")
        {
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0)
                return Usage("--set: '" + v + "' is not INPUT=VALUE");
            options.sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        }
        else
            return Usage("unknown option " + arg);
    }
    if (options.package.empty() || options.graph.empty())
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return Run(options);
}
