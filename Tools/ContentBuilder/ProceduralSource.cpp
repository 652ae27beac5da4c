#include "Tools/ContentBuilder/ProceduralSource.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "Kits/ProceduralTextures/ProcTexGraph.h"
#include "Runtime/Core/Strings/SpookyHash.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ProceduralTextures/ProcTexCompiler.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char kAssetPrefix[] = "@asset:";

std::string BuildPackages(ContentBuild& build)
{
    const fs::path folder = build.source / "procedural";
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || !build.HasScenes())
        return std::string();
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    if (ec)
        return CutForMessage(folder.string()) + ": cannot be listed (" + ec.message() + ")";
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources)
    {
        const std::string where = CutForMessage(source.string());
        std::string text;
        if (!ReadFile(source, text))
            return where + ": cannot be read";
        proctex::Package package;
        std::string error;
        if (!proctex::CompilePackage(text, where, package, error))
            return error;
        const std::vector<uint8_t> assembly = proctex::WriteAssembly(package);
        SubstanceArchive* archive = static_cast<SubstanceArchive*>(
            build.Own(Object::Produce(TypeOf<SubstanceArchive>(), 0, kMemBaseObject, kCreateObjectDefault)));
        archive->ResetToDefaults();
        archive->SetName(source.stem().string().c_str());
        archive->SetAssembly(assembly.data(), assembly.size());
        build.AddAsset("procedural/" + fs::relative(source, folder, ec).replace_extension().generic_string(), *archive);
    }
    return std::string();
}

std::string Fault(const std::string& where, const std::string& member, const std::string& reason)
{
    return where + ": " + member + ": " + reason;
}

bool ReadFloats(const rapidjson::Value& value, float* out, uint32_t count)
{
    if (value.IsNumber() && count >= 1)
    {
        out[0] = value.GetFloat();
        return true;
    }
    if (value.IsBool())
    {
        out[0] = value.GetBool() ? 1.0f : 0.0f;
        return true;
    }
    if (!value.IsArray() || value.Size() != count)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!value[i].IsNumber())
            return false;
        out[i] = value[i].GetFloat();
    }
    return true;
}

// Inputs read by the nodes each output shows, by output identifier.
std::map<uint32_t, std::set<uint32_t>> InputsOfOutputs(const proctex::Graph& graph)
{
    std::vector<std::set<uint32_t>> reads(graph.nodes.size());
    for (size_t n = 0; n < graph.nodes.size(); ++n)
    {
        for (const proctex::Param& param : graph.nodes[n].params)
            if (param.bound)
                reads[n].insert(param.input);
        for (uint32_t ref : graph.nodes[n].refs)
            if (ref != proctex::kNoNode && ref < n)
                reads[n].insert(reads[ref].begin(), reads[ref].end());
    }
    std::map<uint32_t, std::set<uint32_t>> result;
    for (const proctex::Output& output : graph.outputs)
        if (output.node < reads.size())
            result[output.id] = reads[output.node];
    return result;
}

// The outputs computed now for loading behaviours 2 and 3: linked from the package with the
// material's values fixed, RGBA 8 bits, one level, rows top first as the kit gives them.
struct Computed
{
    std::map<uint32_t, std::vector<uint8_t>> pixels;
    std::map<uint32_t, std::pair<int32_t, int32_t>> sizes;
};

void* Allocate(void*, size_t size, size_t alignment)
{
    return std::aligned_alloc(alignment, (std::max<size_t>(size, 1) + alignment - 1) / alignment * alignment);
}
void Release(void*, void* block)
{
    std::free(block);
}
void Deliver(void* user, SubstanceHandle*, const SubstanceOutputData* output)
{
    Computed& computed = *static_cast<Computed*>(user);
    const uint8_t* p = static_cast<const uint8_t*>(output->pixels);
    computed.pixels[output->outputId].assign(p, p + output->size);
    computed.sizes[output->outputId] = {int32_t(output->descriptor & 0xFFFF),
                                        int32_t((output->descriptor >> 16) & 0xFFFF)};
    std::free(output->pixels);
}

std::string ComputeNow(const std::vector<uint8_t>& assembly, const proctex::Graph& graph,
                       const std::vector<SubstanceInput>& inputs, const std::vector<uint32_t>& outputs,
                       Computed& computed)
{
    SubstanceLinkerContext* lc = nullptr;
    SubstanceLinkerHandle* lh = nullptr;
    SubstanceContext* ec = nullptr;
    SubstanceHandle* handle = nullptr;
    int32_t r = SubstanceLinker::ContextInit(&lc, kSubstanceLinkerApiVersion, kSubstanceLinkerPlatform);
    if (r == 0)
        r = SubstanceLinker::HandleInit(lc, &lh);
    if (r == 0)
        r = substanceLinkerHandlePushAssemblyMemory(lh, assembly.data(), assembly.size());
    for (uint32_t id : outputs)
        if (r == 0)
            r = substanceLinkerHandleSelectOutputs(lh, kSubstanceSelectOutput, id);
    const void* linked = nullptr;
    size_t size = 0;
    if (r == 0)
        r = substanceLinkerHandleLink(lh, &linked, &size);
    const SubstanceEngineCallbacks callbacks{&computed, &Allocate, &Release, &Deliver};
    if (r == 0)
        r = SubstanceEngine::ContextInit(&ec, &callbacks);
    if (r == 0)
        r = substanceHandleInit(&handle, ec, linked, size, nullptr);
    for (uint32_t i = 0; r == 0; ++i)
    {
        SubstanceInputDesc desc;
        if (SubstanceEngine::HandleOpD(handle, i, &desc) != 0)
            break;
        for (const SubstanceInput& input : inputs)
        {
            if (input.internalIdentifier != desc.identifier || input.internalType == kSubstanceInputImage)
                continue;
            if (proctex::TypeIsFloat(input.internalType))
                r = SubstanceEngine::HandleOpC(handle, 0, i, input.internalType, input.value.scalar, nullptr);
            else
            {
                const int32_t v[4] = {int32_t(input.value.scalar[0]), int32_t(input.value.scalar[1]),
                                      int32_t(input.value.scalar[2]), int32_t(input.value.scalar[3])};
                r = SubstanceEngine::HandleOpC(handle, 0, i, input.internalType, v, nullptr);
            }
        }
    }
    if (r == 0)
        r = SubstanceEngine::HandlePushOutputs(handle, kSubstancePushIdentifiers, outputs.data(),
                                               uint32_t(outputs.size()), nullptr);
    if (r == 0)
        r = SubstanceEngine::HandleCompute(handle, 0);
    if (handle != nullptr)
        SubstanceEngine::HandleRelease(handle);
    if (ec != nullptr)
        SubstanceEngine::ContextRelease(ec);
    if (lh != nullptr)
        SubstanceLinker::HandleOpA(lh);
    if (lc != nullptr)
        SubstanceLinker::ContextRelease(lc);
    (void)graph;
    return r == 0 ? std::string() : std::string("the kit refused the graph (") + SubstanceKitErrorText(r) + ")";
}
} // namespace

bool IsProceduralMaterialSource(const rapidjson::Value& document)
{
    return document.IsObject() && document.HasMember("m_SubstancePackage");
}

bool IsProceduralMember(const std::string& key)
{
    static const char* const kMembers[] = {
        "m_SubstancePackage",    "m_PrototypeName", "m_LoadingBehavior", "m_Size",
        "m_AnimationUpdateRate", "m_Inputs",        "m_Outputs",         "m_GenerateMipmaps"};
    for (const char* member : kMembers)
        if (key == member)
            return true;
    return false;
}

std::string FillProceduralMaterial(const rapidjson::Value& document, const std::string& where,
                                   const std::function<Object*(const std::string&)>& findAsset,
                                   ProceduralMaterial& material,
                                   std::vector<std::pair<std::string, ProceduralTexture*>>& textures)
{
    const rapidjson::Value& packageValue = document["m_SubstancePackage"];
    const std::string reference = packageValue.IsString() ? packageValue.GetString() : "";
    Object* found = reference.compare(0, sizeof(kAssetPrefix) - 1, kAssetPrefix) == 0
                        ? findAsset(reference.substr(sizeof(kAssetPrefix) - 1))
                        : nullptr;
    if (found == nullptr || !found->IsDerivedFrom<SubstanceArchive>())
        return Fault(where, "m_SubstancePackage",
                     "expected \"@asset:procedural/<package>\" naming a package of the build");
    SubstanceArchive& archive = *static_cast<SubstanceArchive*>(found);
    proctex::Package package;
    if (proctex::ReadAssembly(archive.GetAssembly().data(), archive.GetAssembly().size(), package) != 0)
        return Fault(where, "m_SubstancePackage", "the package's assembly does not read back");

    std::string prototype = material.GetName();
    if (auto it = document.FindMember("m_PrototypeName"); it != document.MemberEnd())
    {
        if (!it->value.IsString())
            return Fault(where, "m_PrototypeName", "expected the name of a graph of the package");
        prototype = it->value.GetString();
    }
    const proctex::Graph* graph = nullptr;
    for (const proctex::Graph& g : package.graphs)
        if (g.name == prototype)
            graph = &g;
    if (graph == nullptr)
        return Fault(where, "m_PrototypeName", "the package has no graph '" + prototype + "'");
    int32_t behavior = kSubstanceLoadGenerate;
    if (auto it = document.FindMember("m_LoadingBehavior"); it != document.MemberEnd())
    {
        if (!it->value.IsInt() || it->value.GetInt() < 0 || it->value.GetInt() > 5)
            return Fault(where, "m_LoadingBehavior", "expected a loading behaviour 0 to 5");
        behavior = it->value.GetInt();
    }
    int32_t size = -1;
    if (auto it = document.FindMember("m_Size"); it != document.MemberEnd())
    {
        if (!it->value.IsInt() || it->value.GetInt() < 0 || it->value.GetInt() > int32_t(proctex::kMaxLog2Size))
            return Fault(where, "m_Size", "expected log2 of the outputs' side, 0 to 11");
        size = it->value.GetInt();
    }
    if (auto it = document.FindMember("m_AnimationUpdateRate"); it != document.MemberEnd())
    {
        if (!it->value.IsInt())
            return Fault(where, "m_AnimationUpdateRate", "expected whole milliseconds");
        material.SetAnimationUpdateRate(it->value.GetInt());
    }
    if (auto it = document.FindMember("m_GenerateMipmaps"); it != document.MemberEnd())
    {
        if (!it->value.IsBool())
            return Fault(where, "m_GenerateMipmaps", "expected true or false");
        material.SetGenerateMipmaps(it->value.GetBool());
    }

    // Outputs: texture property -> output of the graph.
    auto outputsMember = document.FindMember("m_Outputs");
    if (outputsMember == document.MemberEnd() || !outputsMember->value.IsObject() ||
        outputsMember->value.MemberCount() == 0)
        return Fault(where, "m_Outputs", "expected an object of texture properties, each naming an output");
    struct Wanted
    {
        std::string property;
        const proctex::Output* output;
        int32_t format = 1;
        const proctex::Output* alpha = nullptr;
        bool grayscale = true, inverted = false, normalMap = false;
    };
    std::vector<Wanted> wanted;
    auto findOutput = [&](const std::string& name) -> const proctex::Output* {
        for (const proctex::Output& o : graph->outputs)
            if (o.name == name)
                return &o;
        return nullptr;
    };
    for (auto m = outputsMember->value.MemberBegin(); m != outputsMember->value.MemberEnd(); ++m)
    {
        Wanted w;
        w.property = m->name.GetString();
        const std::string at = "m_Outputs." + w.property;
        if (!m->value.IsObject())
            return Fault(where, at, "expected {\"output\": <name>, ...}");
        for (auto f = m->value.MemberBegin(); f != m->value.MemberEnd(); ++f)
        {
            const std::string key = f->name.GetString();
            if (key == "output" && f->value.IsString())
            {
                if ((w.output = findOutput(f->value.GetString())) == nullptr)
                    return Fault(where, at + ".output",
                                 "graph '" + prototype + "' has no output '" + f->value.GetString() + "'");
            }
            else if (key == "Format" && f->value.IsInt() && f->value.GetInt() >= 0 && f->value.GetInt() <= 3)
                w.format = f->value.GetInt();
            else if (key == "alphaSource" && f->value.IsString())
            {
                if ((w.alpha = findOutput(f->value.GetString())) == nullptr)
                    return Fault(where, at + ".alphaSource", "no output '" + std::string(f->value.GetString()) + "'");
            }
            else if (key == "alphaSourceIsGrayscale" && f->value.IsBool())
                w.grayscale = f->value.GetBool();
            else if (key == "alphaSourceIsInverted" && f->value.IsBool())
                w.inverted = f->value.GetBool();
            else if (key == "normalMap" && f->value.IsBool())
                w.normalMap = f->value.GetBool();
            else
                return Fault(where, at + "." + key,
                             "not an output member (output, Format 0-3, alphaSource, alphaSourceIsGrayscale, "
                             "alphaSourceIsInverted, normalMap), or of the wrong type");
        }
        if (w.output == nullptr)
            return Fault(where, at + ".output", "missing");
        wanted.push_back(w);
    }

    // Inputs from the graph, with the source's values.
    const std::map<uint32_t, std::set<uint32_t>> reads = InputsOfOutputs(*graph);
    std::vector<SubstanceInput> inputs;
    bool animated = false;
    for (uint32_t i = 0; i < graph->inputs.size(); ++i)
    {
        const proctex::Input& in = graph->inputs[i];
        SubstanceInput input;
        input.name = in.name;
        input.label = in.label;
        input.group = in.group;
        input.visibleIf = in.visibleIf;
        input.type = SubstanceInputTypeForKind(in.kind);
        input.internalType = in.type;
        input.internalIndex = i;
        input.internalIdentifier = in.id;
        input.componentLabels = in.componentLabels;
        const bool isFloat = proctex::TypeIsFloat(in.type);
        auto number = [&](uint32_t bits) { return isFloat ? proctex::BitsFloat(bits) : float(int32_t(bits)); };
        for (int c = 0; c < 4; ++c)
            input.value.scalar[c] = number(in.defaults[c]);
        if (in.minimum[0] != 0 || in.maximum[0] != 0)
        {
            input.minimum = number(in.minimum[0]);
            input.maximum = number(in.maximum[0]);
        }
        input.step = in.step;
        if (in.clamp)
            input.flags |= kSubstanceInputClamp;
        for (const proctex::Choice& choice : in.choices)
            input.enumValues.push_back({choice.value, choice.text});
        const bool everyOutput = in.name == "$outputsize" || in.name == "$randomseed";
        for (const auto& entry : reads)
            if (everyOutput || entry.second.count(i) != 0)
                input.alteredTexturesUID.insert(entry.first);
        if (in.name == "$time")
            animated = true;
        if (in.name == "$outputsize" && size >= 0)
            input.value.scalar[0] = input.value.scalar[1] = float(size);
        inputs.push_back(input);
    }
    if (auto it = document.FindMember("m_Inputs"); it != document.MemberEnd())
    {
        if (!it->value.IsObject())
            return Fault(where, "m_Inputs", "expected an object of input values by name");
        for (auto m = it->value.MemberBegin(); m != it->value.MemberEnd(); ++m)
        {
            const std::string name = m->name.GetString();
            auto input =
                std::find_if(inputs.begin(), inputs.end(), [&](const SubstanceInput& x) { return x.name == name; });
            if (input == inputs.end())
                return Fault(where, "m_Inputs." + name, "graph '" + prototype + "' has no such input");
            const uint32_t n = std::max<uint32_t>(SubstanceInputComponents(input->internalType), 1);
            float values[4] = {0, 0, 0, 0};
            if (input->internalType == kSubstanceInputImage || !ReadFloats(m->value, values, n))
                return Fault(where, "m_Inputs." + name,
                             "expected " + std::to_string(n) + (n == 1 ? " number" : " numbers"));
            std::copy(values, values + n, input->value.scalar);
        }
    }

    material.SetSubstancePackage(PPtr<SubstanceArchive>(archive.GetInstanceID()));
    material.SetPrototypeName(prototype);
    material.SetLoadingBehavior(behavior);
    material.SetFlags(animated ? uint32_t(kSubstanceAnimated) : 0u);
    if (size >= 0)
        material.SetSize(size, size);
    material.GetInputs() = inputs;

    // The hash names the output cache: package, prototype and values.
    std::string hashed(reinterpret_cast<const char*>(archive.GetAssembly().data()), archive.GetAssembly().size());
    hashed += '\0' + prototype + '\0';
    for (const SubstanceInput& input : inputs)
        hashed.append(reinterpret_cast<const char*>(input.value.scalar), sizeof(input.value.scalar));
    Hash128 hash;
    hash.u64[0] = 0x51754564;
    hash.u64[1] = 0x50726f63;
    SpookyHash::Hash128(hashed.data(), hashed.size(), &hash.u64[0], &hash.u64[1]);
    material.SetHash(hash);

    Computed computed;
    if (behavior == kSubstanceLoadBakeAndKeep || behavior == kSubstanceLoadBakeAndDiscard)
    {
        std::vector<uint32_t> ids;
        for (const Wanted& w : wanted)
            ids.push_back(w.output->id);
        if (std::string error = ComputeNow(archive.GetAssembly(), *graph, inputs, ids, computed); !error.empty())
            return Fault(where, "m_LoadingBehavior", "the baked pixels cannot be computed: " + error);
    }
    for (const Wanted& w : wanted)
    {
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(
            Object::Produce(TypeOf<ProceduralTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetToDefaults();
        texture->SetName((std::string(material.GetName()) + "_" + w.output->name).c_str());
        SubstanceTextureOutput& block = texture->GetOutputBlock();
        block.textureUID = uint64_t(w.output->id) << 32;
        block.type = int32_t(w.output->usage);
        block.format = w.format;
        block.engineFormat = SubstanceEngineFormat(w.format);
        if (w.alpha != nullptr)
        {
            block.alphaSource = int32_t(w.alpha->usage);
            block.alphaSourceUID = uint64_t(w.alpha->id) << 32;
        }
        block.alphaSourceIsGrayscale = w.grayscale;
        block.alphaSourceIsInverted = w.inverted;
        if (w.normalMap)
            texture->SetUsageMode(4);
        texture->SetSubstanceMaterial(PPtr<ProceduralMaterial>(material.GetInstanceID()));
        if (auto pixels = computed.pixels.find(w.output->id); pixels != computed.pixels.end())
        {
            // Stored as the kit gives them, so baked and generated textures show the same rows.
            const auto [width, height] = computed.sizes[w.output->id];
            texture->SetBakedData(TextureParameters{width, height, 1, kTexFormatRGBA32}, pixels->second);
        }
        material.GetTextures().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
        material.GetSavedProperties().GetOrAddTexEnv(FastPropertyName(w.property.c_str())).m_Texture =
            PPtr<Object>(texture->GetInstanceID());
        textures.emplace_back(w.property, texture);
    }
    return std::string();
}

ContentKind ProceduralSourceKind()
{
    return {"procedural",
            "procedural/**/*.json",
            "SubstanceArchive in sharedassets0.assets as procedural/<path> (the package's assembly)",
            "the package text compiles (every error names file, graph and member)",
            "each package's assembly bytes",
            {},
            &BuildPackages};
}
