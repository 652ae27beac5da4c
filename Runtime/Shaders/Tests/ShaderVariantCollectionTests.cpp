#include "Runtime/Shaders/ShaderVariantCollection.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
typedef std::vector<std::string> Names;

struct CollectionScope
{
    CollectionScope() : collection(NewObject<ShaderVariantCollection>()) {}
    ~CollectionScope() { Object::Destroy(collection); }
    ShaderVariantCollection* operator->() const { return collection; }
    ShaderVariantCollection* collection;
};

// A pass whose fragment program has one variant per keyword list, tagged with the light mode.
SerializedPass LitPass(const char* lightMode, std::vector<std::initializer_list<const char*>> sets)
{
    SerializedPass pass;
    pass.m_State.m_Name = lightMode;
    pass.m_State.m_Tags.Set("LightMode", lightMode);
    pass.m_ProgramMask = 6;
    pass.programs[1].m_SubPrograms.push_back(FakeVariant("vertex"));
    for (const auto& set : sets)
        pass.programs[2].m_SubPrograms.push_back(FakeVariant("fragment", set));
    return pass;
}

TEST(ShaderVariantCollection, EditingKeepsOneCanonicalRecordPerVariant)
{
    Shader* shader = MakeShader(ShaderForm("Test/Edit", {}));
    Shader* other = MakeShader(ShaderForm("Test/EditOther", {}));
    CollectionScope collection;

    struct Case
    {
        const char* what;
        Shader* shader;
        Names keywords;
        int32_t passType;
        bool added;
    } cases[] = {
        {"first variant", shader, {"B_ON", "A_ON"}, 4, true},
        {"same names in another order", shader, {"A_ON", "B_ON"}, 4, false},
        {"duplicated and empty names", shader, {"A_ON", "", "B_ON", "A_ON"}, 4, false},
        {"same keywords, other pass type", shader, {"A_ON", "B_ON"}, 8, true},
        {"no keywords", shader, {}, 4, true},
        {"other shader", other, {"A_ON"}, 0, true},
        {"pass type 13", shader, {"A_ON"}, 13, false},
        {"negative pass type", shader, {"A_ON"}, -1, false},
        {"no shader", nullptr, {"A_ON"}, 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(collection->Add(c.shader, c.keywords, c.passType), c.added) << c.what;
    EXPECT_EQ(collection->GetShaderCount(), 2);
    EXPECT_EQ(collection->GetVariantCount(), 4);
    EXPECT_TRUE(collection->Contains(shader, {"B_ON", "A_ON"}, 4));
    EXPECT_FALSE(collection->Contains(shader, {"A_ON"}, 4));
    EXPECT_FALSE(collection->Contains(nullptr, {}, 4));

    const auto& variants = collection->GetShaders().at(PPtr<Shader>(shader)).variants;
    EXPECT_EQ(variants[0].keywords, "A_ON B_ON");
    EXPECT_TRUE(variants[0].keywordSet.IsEnabled(ShaderKeywordMap::Create("A_ON")));
    EXPECT_EQ(variants[0].keywordSet.Count(), 2);

    // A keyword set given as bits lists the same variant.
    ShaderKeywordSet bits;
    bits.Enable(ShaderKeywordMap::Create("A_ON"));
    bits.Enable(ShaderKeywordMap::Create("B_ON"));
    EXPECT_FALSE(collection->AddKeywordSet(shader, bits, 4));

    EXPECT_FALSE(collection->Remove(shader, {"A_ON"}, 4));
    EXPECT_TRUE(collection->Remove(other, {"A_ON"}, 0));
    EXPECT_EQ(collection->GetShaderCount(), 1); // the shader left with its last variant
    EXPECT_FALSE(collection->Remove(other, {"A_ON"}, 0));
    collection->Clear();
    EXPECT_EQ(collection->GetShaderCount(), 0);
    EXPECT_EQ(collection->GetVariantCount(), 0);
    Object::Destroy(shader);
    Object::Destroy(other);
}

TEST(ShaderVariantCollection, StoredFormRoundTripsWithKeywordNames)
{
    Shader* first = MakeShader(ShaderForm("Test/StoredA", {}));
    Shader* second = MakeShader(ShaderForm("Test/StoredB", {}));
    CollectionScope source;
    source->SetName("Preloaded");
    source->Add(second, {"FOG_LINEAR", "SHADOWS_SCREEN"}, 4);
    source->Add(second, {}, 8);
    source->Add(first, {"_EMISSION"}, 0);
    const std::vector<uint8_t> bytes = WriteBytes(*source.collection);

    {
        CollectionScope read;
        ASSERT_TRUE(ReadBytes(*read.collection, bytes, false));
        read->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
        EXPECT_STREQ(read->GetName(), "Preloaded");
        EXPECT_EQ(read->GetShaderCount(), 2);
        EXPECT_EQ(read->GetVariantCount(), 3);
        EXPECT_TRUE(read->Contains(second, {"SHADOWS_SCREEN", "FOG_LINEAR"}, 4));
        EXPECT_TRUE(read->Contains(second, {}, 8));
        EXPECT_TRUE(read->Contains(first, {"_EMISSION"}, 0));
        const auto& variants = read->GetShaders().at(PPtr<Shader>(second)).variants;
        EXPECT_TRUE(variants[0].keywordSet.IsEnabled(kKeywordFogLinear));
        EXPECT_TRUE(variants[0].keywordSet.IsEnabled(kKeywordShadowsScreen));
        EXPECT_FALSE(read->IsWarmedUp()); // run time only
        EXPECT_EQ(FirstDifference(WriteBytes(*read.collection), bytes), -1);
    }

    TypeTree tree = TreeOf(*source.collection);
    EXPECT_STREQ(tree.Root().FindByPath("m_Shaders.Array.data.first").TypeName(), "PPtr<Shader>");
    EXPECT_STREQ(tree.Root().FindByPath("m_Shaders.Array.data.second.variants.Array.data.keywords").TypeName(),
                 "string");
    EXPECT_STREQ(tree.Root().FindByPath("m_Shaders.Array.data.second.variants.Array.data.passType").TypeName(), "int");
    CollectionScope throughTree;
    ASSERT_TRUE(ReadThroughTree(*throughTree.collection, tree, bytes));
    EXPECT_EQ(FirstDifference(WriteBytes(*throughTree.collection), bytes), -1);

    // Remapping visits the shader references and keeps the map in key order.
    RemapReferences(*source.collection);
    EXPECT_EQ(source->GetShaderCount(), 2);
    EXPECT_EQ(source->GetShaders().begin()->first.GetInstanceID(),
              std::min(first->GetInstanceID(), second->GetInstanceID()));
    Object::Destroy(first);
    Object::Destroy(second);
}

TEST(ShaderVariantCollection, StoredNamesOutOfOrderAreMadeCanonicalOnLoad)
{
    Shader* shader = MakeShader(ShaderForm("Test/Unsorted", {}));
    CollectionScope source;
    source->Add(shader, {"Z_ON"}, 4);
    CollectionScope read;
    ASSERT_TRUE(ReadBytes(*read.collection, WriteBytes(*source.collection), false));
    // As another tool might store it: unsorted, a name twice, two blanks.
    auto& variants = const_cast<ShaderVariantCollection::ShaderMap&>(read->GetShaders()).begin()->second.variants;
    variants[0].keywords = "Z_ON  A_ON Z_ON";
    read->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    EXPECT_EQ(variants[0].keywords, "A_ON Z_ON");
    EXPECT_EQ(variants[0].keywordSet.Count(), 2);
    EXPECT_TRUE(read->Contains(shader, {"A_ON", "Z_ON"}, 4));
    Object::Destroy(shader);
}

// Records the fragment program bound at each draw.
class BindingDevice : public RecordingShaderDevice
{
public:
    void SetShadersMainThread(const GfxShadersSetup& shaders, const ShaderPropertySheet* local,
                              const ShaderPropertySheet* global) override
    {
        RecordingShaderDevice::SetShadersMainThread(shaders, local, global);
        fragments.push_back(shaders.stages[2].program);
    }
    std::vector<GpuProgram*> fragments;
};

class ShaderVariantCollectionWarmUp : public testing::Test
{
protected:
    void SetUp() override { GlobalShaderState::Create(); }
    void TearDown() override { GlobalShaderState::Destroy(); }
};

// The keyword names of the fragment variant a program belongs to.
std::string VariantOf(Shader& shader, int passIndex, GpuProgram* program)
{
    Velmar::Program* fragment = shader.GetRuntimeShader()->subShaders[0]->passes[passIndex]->state.GetProgram(2);
    for (size_t i = 0; i < fragment->GetSubProgramCount(); ++i)
        if (fragment->GetSubProgramAt(i)->gpuProgram == program)
            return ShaderVariantCollection::JoinKeywords(
                KeywordSetToSortedNames(fragment->GetSubProgramAt(i)->keywords));
    return "?";
}

TEST_F(ShaderVariantCollectionWarmUp, AppliesEachListedVariantOncePerCollection)
{
    ShaderDeviceScope scope;
    BindingDevice device;
    SetGfxDevice(&device);
    Shader* shader =
        MakeShader(ShaderForm("Test/WarmLit", {},
                              {LitPass("ForwardBase", {{}, {"FOG_LINEAR"}, {"FOG_LINEAR", "SHADOWS_SCREEN"}}),
                               LitPass("ShadowCaster", {{}})}));
    Shader* gone = MakeShader(ShaderForm("Test/Gone", {}, {LitPass("ForwardBase", {{}})}));
    CollectionScope collection;
    collection->Add(shader, {"SHADOWS_SCREEN", "FOG_LINEAR"}, 4); // ForwardBase
    collection->Add(shader, {"FOG_LINEAR"}, 4);
    collection->Add(shader, {}, 8);  // ShadowCaster
    collection->Add(shader, {}, 10); // no Deferred pass: skipped
    collection->Add(gone, {}, 4);
    Object::Destroy(gone); // an entry whose shader is gone is skipped

    collection->WarmUp();
    EXPECT_TRUE(collection->IsWarmedUp());
    ASSERT_EQ(device.draws.size(), 3u);
    ASSERT_EQ(device.fragments.size(), 3u);
    EXPECT_EQ(VariantOf(*shader, 0, device.fragments[0]), "FOG_LINEAR SHADOWS_SCREEN");
    EXPECT_EQ(VariantOf(*shader, 0, device.fragments[1]), "FOG_LINEAR");
    EXPECT_EQ(VariantOf(*shader, 1, device.fragments[2]), "");
    EXPECT_FALSE(device.IsInsideFrame()); // the frame begun for the warm-up is ended

    collection->WarmUp(); // once per collection
    EXPECT_EQ(device.draws.size(), 3u);

    // A second collection listing the same variant warms it again: the flag is the collection's.
    CollectionScope again;
    again->Add(shader, {"FOG_LINEAR"}, 4);
    again->WarmUp();
    EXPECT_EQ(device.draws.size(), 4u);
    SetGfxDevice(&scope.device);
    Object::Destroy(shader);
}

TEST_F(ShaderVariantCollectionWarmUp, AnEmptyCollectionMakesNoTriangle)
{
    ShaderDeviceScope scope;
    CollectionScope collection;
    collection->WarmUp();
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_EQ(scope.device.draws.size(), 0u);
    EXPECT_TRUE(scope.device.writes.empty()); // no triangle was made
}
} // namespace
