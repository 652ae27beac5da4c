#include "Runtime/Shaders/Procedural/Tests/ProceduralTestSupport.h"

#include "Runtime/Serialize/SerializeTransfer.h"

using namespace proctextest;

PlankPackage MakePlankPackage(int32_t log2Size)
{
    PlankPackage p;
    p.package.graphs.push_back(MakeGraph("Plank", log2Size));
    Graph& g = p.package.graphs[0];
    p.sizeInput = 0;
    const uint32_t contrast = AddInput(g, "contrast", kSubstanceKindFloat, {1.0f});
    g.inputs[contrast].clamp = 1;
    g.inputs[contrast].maximum[0] = FloatBits(2.0f);
    const uint32_t count = AddInput(g, "count", kSubstanceKindInt, {4});
    g.inputs[count].maximum[0] = 5;
    const uint32_t pattern = AddInput(g, "pattern", kSubstanceKindEnum, {4});
    g.inputs[pattern].choices = {{2, "two"}, {4, "four"}, {6, "six"}};
    p.contrast = contrast;
    p.count = count;
    p.pattern = pattern;
    const uint32_t noise = AddNode(g, NodeType::Noise, 0, {}, {{"scale", {4}}});
    const uint32_t levels = AddNode(g, NodeType::Levels, 0, {noise});
    Bind(g, levels, ParamSlot(NodeType::Levels, 1), contrast);
    const uint32_t checker = AddNode(g, NodeType::Checker, 0, {});
    Bind(g, checker, ParamSlot(NodeType::Checker, 0), count);
    const uint32_t invert = AddNode(g, NodeType::Invert, 0, {checker});
    p.rough = AddOutput(g, "rough", levels, ChannelMode::Rgba);
    p.tiles = AddOutput(g, "tiles", invert, ChannelMode::Rgba);
    return p;
}

void ProceduralTest::SetUp()
{
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    savedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = 4096;
    SetGameClock(&clock);
    system = CreateSubstanceSystem();
}

void ProceduralTest::TearDown()
{
    system->WaitForAllSubstances();
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            Object::Destroy(object);
    made.clear();
    system->WaitForAllSubstances();
    DestroySubstanceSystem();
    SetGameClock(nullptr);
    GetGraphicsCaps().maxTextureSize = savedMaxTextureSize;
    saved.Restore();
}

void ProceduralTest::Destroy(Object* object)
{
    Object::Destroy(object);
}

SubstanceArchive* ProceduralTest::MakeArchive(const proctex::Package& package)
{
    SubstanceArchive* archive = static_cast<SubstanceArchive*>(
        Object::Produce(TypeOf<SubstanceArchive>(), 0, kMemBaseObject, kCreateObjectDefault));
    archive->ResetToDefaults();
    const std::vector<uint8_t> bytes = WriteAssembly(package);
    archive->SetAssembly(bytes.data(), bytes.size());
    archive->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    made.push_back(archive->GetInstanceID());
    return archive;
}

ProceduralMaterial* ProceduralTest::MakeMaterial(SubstanceArchive* archive, const proctex::Package& package,
                                                 int32_t loadingBehavior, std::vector<uint32_t> outputs, uint32_t flags,
                                                 bool awake)
{
    const Graph& g = package.graphs[0];
    ProceduralMaterial* material = static_cast<ProceduralMaterial*>(
        Object::Produce(TypeOf<ProceduralMaterial>(), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->SetName(g.name.c_str());
    made.push_back(material->GetInstanceID());
    material->SetSubstancePackage(PPtr<SubstanceArchive>(archive != nullptr ? archive->GetInstanceID() : 0));
    material->SetPrototypeName(g.name);
    material->SetLoadingBehavior(loadingBehavior);
    material->SetFlags(flags);
    if (outputs.empty())
        for (const Output& o : g.outputs)
            outputs.push_back(o.id);
    for (const Input& in : g.inputs)
    {
        SubstanceInput input;
        input.name = in.name;
        input.label = in.name;
        input.type = SubstanceInputTypeForKind(in.kind);
        input.internalType = in.type;
        input.internalIdentifier = in.id;
        const bool isFloat = TypeIsFloat(in.type);
        for (int c = 0; c < 4; ++c)
            input.value.scalar[c] = isFloat ? BitsFloat(in.defaults[c]) : float(int32_t(in.defaults[c]));
        input.minimum = isFloat ? BitsFloat(in.minimum[0]) : float(int32_t(in.minimum[0]));
        input.maximum = isFloat ? BitsFloat(in.maximum[0]) : float(int32_t(in.maximum[0]));
        if (in.clamp)
            input.flags |= kSubstanceInputClamp;
        for (const Choice& choice : in.choices)
            input.enumValues.push_back({choice.value, choice.text});
        if (in.name[0] != '$')
            for (uint32_t id : outputs)
                input.alteredTexturesUID.insert(id);
        material->GetInputs().push_back(input);
    }
    for (uint32_t id : outputs)
    {
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(
            Object::Produce(TypeOf<ProceduralTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetToDefaults();
        made.push_back(texture->GetInstanceID());
        SubstanceTextureOutput& block = texture->GetOutputBlock();
        block.textureUID = uint64_t(id) << 32;
        block.format = 1;
        for (const Output& o : g.outputs)
            if (o.id == id)
            {
                block.type = int32_t(o.usage);
                texture->SetName(o.name.c_str());
            }
        texture->SetSubstanceMaterial(PPtr<ProceduralMaterial>(material->GetInstanceID()));
        texture->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
    }
    if (awake)
        material->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    return material;
}

ProceduralTexture* ProceduralTest::TextureOf(ProceduralMaterial& material, size_t index)
{
    return material.GetTextures()[index];
}
