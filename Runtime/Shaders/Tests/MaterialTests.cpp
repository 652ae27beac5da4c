#include "Runtime/Shaders/Material.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
const std::vector<TestProperty> kLitProperties = {
    {"_Color", kSerializedPropertyColor, {0.5f, 0.25f, 1.0f, 1.0f}},
    {"_Glossiness", kSerializedPropertyFloat, {0.5f, 0, 0, 0}},
    {"_Cull", kSerializedPropertyFloat, {2.0f, 0, 0, 0}},
    {"_MainTex", kSerializedPropertyTexture, {0, 0, 0, 0}, "white"},
};

SerializedPass CullingPass()
{
    SerializedPass pass = FakePass("P");
    pass.m_State.culling.name = FastPropertyName("_Cull");
    return pass;
}

bool LinearSpace()
{
    return true;
}

class MaterialTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GlobalShaderState::Create();
        lit = MakeShader(ShaderForm("Test/Lit", kLitProperties, {CullingPass()}));
    }
    void TearDown() override
    {
        for (Material* material : made)
            Object::Destroy(material);
        Object::Destroy(lit);
        Material::CleanupClass();
        GlobalShaderState::Destroy();
        SetActiveColorSpaceIsLinearFunction(nullptr);
    }
    Material* Make(Shader* shader)
    {
        made.push_back(Material::CreateMaterial(shader, 0));
        return made.back();
    }
    Material* Keep(Material* material)
    {
        made.push_back(material);
        return material;
    }

    ShaderDeviceScope device;
    Shader* lit = nullptr;
    std::vector<Material*> made;
};

const FastPropertyName kColor("_Color");
const FastPropertyName kGlossiness("_Glossiness");
const FastPropertyName kCull("_Cull");
const FastPropertyName kMainTex("_MainTex");

TEST_F(MaterialTest, BuildingOverlaysTheSavedValuesOnTheShaderDefaults)
{
    // The colour space is settled before shaders load.
    SetActiveColorSpaceIsLinearFunction(&LinearSpace);
    Shader* linearLit = MakeShader(ShaderForm("Test/LinearLit", kLitProperties));
    Material* material = Make(linearLit);
    const SharedMaterialData& data = *material->GetSharedMaterialData();
    // The sheet holds the declared colour linear, the saved entry the declared one.
    const int32_t colorIndex = data.properties.FindProperty(kColor, ShaderPropertySheet::kVectorType);
    ASSERT_GE(colorIndex, 0);
    const float* stored =
        reinterpret_cast<const float*>(data.properties.GetValueBuffer() +
                                       (data.properties.GetDescriptor(colorIndex) & ShaderPropertySheet::kOffsetMask));
    EXPECT_NEAR(stored[0], 0.21404f, 1e-4f);
    const ColorRGBAf saved = material->GetSavedProperties().m_Colors.at(kColor);
    EXPECT_NEAR(saved.r, 0.5f, 1e-5f);
    EXPECT_NEAR(saved.g, 0.25f, 1e-5f);
    // Set and get round trip in gamma space; the saved entry keeps the unconverted value.
    material->SetColor(kColor, ColorRGBAf(0.75f, 0.5f, 0.25f, 1.0f));
    EXPECT_NEAR(material->GetColor(kColor).r, 0.75f, 1e-5f);
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(kColor).r, 0.75f);
    // A declared texture gets a slot without texture and the default scale and offset.
    const QuellinTexEnv& slot = material->GetSavedProperties().m_TexEnvs.at(kMainTex);
    EXPECT_EQ(slot.m_Texture.GetInstanceID(), 0);
    EXPECT_EQ(slot.m_Scale.x, 1.0f);
    EXPECT_EQ(slot.m_Offset.y, 0.0f);
    const Vector4f st = material->GetTextureScaleAndOffset(kMainTex);
    EXPECT_EQ(st.x, 1.0f);
    EXPECT_EQ(st.z, 0.0f);
    material->SetTextureScaleAndOffset(kMainTex, Vector2f(2, 3), Vector2f(0.25f, 0.5f));
    const Vector4f changed = material->GetTextureScaleAndOffset(kMainTex);
    EXPECT_EQ(changed.y, 3.0f);
    EXPECT_EQ(changed.w, 0.5f);
    EXPECT_EQ(material->GetTextureScaleAndOffset(FastPropertyName("_Nothing")).x, 1.0f);
    Object::Destroy(material);
    made.clear();
    Object::Destroy(linearLit);
}

TEST_F(MaterialTest, UndeclaredValuesLiveInTheSheetOnlyAndSavedOnesSurviveShaderChanges)
{
    Shader* other = MakeShader(ShaderForm("Test/Other", {{"_Other", kSerializedPropertyFloat, {1, 0, 0, 0}}}));
    Material* material = Make(lit);
    // A setter for a name the shader does not declare writes the sheet only.
    const FastPropertyName extra("_Extra");
    material->SetFloat(extra, 7.0f);
    EXPECT_TRUE(material->HasProperty(extra));
    EXPECT_EQ(material->GetFloat(extra), 7.0f);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(extra), 0u);

    material->SetFloat(kGlossiness, 0.9f);
    material->SetShader(other);
    EXPECT_FALSE(material->HasProperty(extra));
    EXPECT_FALSE(material->HasProperty(kGlossiness));
    EXPECT_EQ(material->GetSavedProperties().m_Floats.at(kGlossiness), 0.9f);
    material->SetShader(lit);
    EXPECT_EQ(material->GetFloat(kGlossiness), 0.9f);
    // Saved while the other shader was set; kept though this shader does not declare it.
    EXPECT_EQ(material->GetSavedProperties().m_Floats.at(FastPropertyName("_Other")), 1.0f);
    EXPECT_FALSE(material->HasProperty(FastPropertyName("_Other")));
    Object::Destroy(other);
}

TEST_F(MaterialTest, WritesCopyTheRecordARendererHolds)
{
    Material* material = Make(lit);
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    EXPECT_EQ(held->GetRefCount(), 2);
    material->SetFloat(kGlossiness, 0.25f);
    const SharedMaterialData* mine = material->GetSharedMaterialData();
    EXPECT_NE(mine, held);
    EXPECT_EQ(mine->GetRefCount(), 1);
    EXPECT_EQ(
        held->properties.GetFloat(held->properties.FindFloat(kGlossiness) >= 0
                                      ? held->properties.FindProperty(kGlossiness, ShaderPropertySheet::kFloatType)
                                      : -1),
        0.5f);
    SharedMaterialData* second = material->AcquireSharedMaterialData();
    EXPECT_EQ(second, mine);
    EXPECT_EQ(material->GetFloat(kGlossiness), 0.25f);
    second->Release(kMemMaterial);
    held->Release(kMemMaterial);
}

// Writes every frame while renderers hold the record: the record a write left behind is refilled
// by a later write only once nobody holds it; a record still held keeps its values.
TEST_F(MaterialTest, RepeatedWritesRefillOnlyRecordsNobodyHolds)
{
    Material* material = Make(lit);
    const auto glossiness = [](const SharedMaterialData* data) {
        return data->properties.GetFloat(data->properties.FindProperty(kGlossiness, ShaderPropertySheet::kFloatType));
    };
    SharedMaterialData* first = material->AcquireSharedMaterialData();
    material->SetFloat(kGlossiness, 0.1f);
    SharedMaterialData* second = material->AcquireSharedMaterialData();
    ASSERT_NE(second, first);
    // The first is still held: the next write must not touch it.
    material->SetFloat(kGlossiness, 0.2f);
    SharedMaterialData* third = material->AcquireSharedMaterialData();
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(glossiness(first), 0.5f);
    EXPECT_EQ(glossiness(second), 0.1f);
    EXPECT_EQ(glossiness(third), 0.2f);
    // Once the second's holder lets go, the next write refills it with the material's values.
    second->Release(kMemMaterial);
    material->SetFloat(kGlossiness, 0.3f);
    SharedMaterialData* fourth = material->GetSharedMaterialData();
    EXPECT_EQ(fourth, second);
    EXPECT_EQ(fourth->GetRefCount(), 1);
    EXPECT_EQ(fourth->shader, third->shader);
    EXPECT_EQ(glossiness(fourth), 0.3f);
    EXPECT_EQ(glossiness(third), 0.2f);
    EXPECT_EQ(material->GetFloat(kGlossiness), 0.3f);
    first->Release(kMemMaterial);
    third->Release(kMemMaterial);
}

TEST_F(MaterialTest, RenderStatePropertiesMakeTheHashesStaleAndOthersDoNot)
{
    Material* material = Make(lit);
    const uint32_t key = material->GetSharedMaterialData()->stateKey;
    EXPECT_NE(key, 0u);
    material->SetFloat(kGlossiness, 0.1f);
    EXPECT_EQ(material->GetSharedMaterialData()->flags & SharedMaterialData::kHashesStale, 0);
    EXPECT_NE(material->AcquireSharedMaterialDataIfValid(), nullptr);
    material->GetSharedMaterialData()->Release(kMemMaterial);

    material->SetFloat(kCull, 0.0f);
    EXPECT_NE(material->GetSharedMaterialData()->flags & SharedMaterialData::kHashesStale, 0);
    EXPECT_EQ(material->AcquireSharedMaterialDataIfValid(), nullptr);
    SharedMaterialData* refreshed = material->AcquireSharedMaterialData();
    EXPECT_NE(refreshed->stateKey, key);
    refreshed->Release(kMemMaterial);
    SharedMaterialData* valid = material->AcquireSharedMaterialDataIfValid();
    ASSERT_NE(valid, nullptr);
    valid->Release(kMemMaterial);

    // A keyword change is stale until the record is refreshed.
    material->EnableKeyword("STALE_ON");
    EXPECT_EQ(material->AcquireSharedMaterialDataIfValid(), nullptr);
}

TEST_F(MaterialTest, ShaderChangesResetTheQueueAndOnlyTheRenderTypeOverride)
{
    Material* material = Make(lit);
    material->SetCustomRenderQueue(3000);
    material->SetOverrideTag("RenderType", "Transparent");
    material->SetOverrideTag("Custom", "Yes");
    material->SetShader(lit);
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    EXPECT_EQ(material->GetTag("RenderType", false, "none"), "none");
    EXPECT_EQ(material->GetTag("Custom", false, "none"), "Yes");
    // Queue 0 is an override; negative values leave the queue to the shader.
    material->SetCustomRenderQueue(0);
    EXPECT_EQ(material->GetActualRenderQueue(), 0);
    material->SetCustomRenderQueue(-5);
    EXPECT_EQ(material->GetActualRenderQueue(), lit->GetRuntimeShader()->renderQueue);
}

TEST_F(MaterialTest, TagsComeFromOverridesThenTheShadersSubShaders)
{
    SerializedShader form = ShaderForm("Test/Tags", {}, {FakePass("A")});
    form.m_SubShaders.resize(2);
    form.m_SubShaders[1].m_Passes.push_back(FakePass("B"));
    form.m_SubShaders[1].m_Tags.Set("FallbackOnly", "Found");
    form.m_SubShaders[0].m_Tags.Set("RenderType", "Opaque");
    Shader* tagged = MakeShader(form);
    Material* material = Make(tagged);
    EXPECT_EQ(material->GetTag("FallbackOnly", false, ""), "Found");
    EXPECT_EQ(material->GetTag("FallbackOnly", true, "default"), "default");
    EXPECT_EQ(material->GetTag("RenderType", true, ""), "Opaque");
    material->SetOverrideTag("RenderType", "Cutout");
    EXPECT_EQ(material->GetTag("RenderType", true, ""), "Cutout");
    material->SetOverrideTag("RenderType", "");
    EXPECT_EQ(material->GetTag("RenderType", true, ""), "Opaque");
    Object::Destroy(tagged);
}

TEST_F(MaterialTest, KeywordStringsFollowTheSet)
{
    Material* material = Make(lit);
    struct Step
    {
        const char* enable;
        const char* disable;
        const char* expected;
    };
    const Step steps[] = {
        {"KW_B", nullptr, "KW_B"},      {"KW_A", nullptr, "KW_A KW_B"},
        {"KW_A", nullptr, "KW_A KW_B"}, {nullptr, "KW_UNSET_BEFORE", "KW_A KW_B"},
        {nullptr, "KW_B", "KW_A"},
    };
    for (const Step& step : steps)
    {
        if (step.enable != nullptr)
            material->EnableKeyword(step.enable);
        if (step.disable != nullptr)
            material->DisableKeyword(step.disable);
        EXPECT_EQ(material->GetShaderKeywordString(), step.expected);
    }
    // Disabling an unset keyword still registers its name.
    EXPECT_STRNE(ShaderKeywordMap::GetName(ShaderKeywordMap::Create("KW_UNSET_BEFORE")), "");

    const ShaderKeywordSet parsed = ParseShaderKeywords("KW_A  KW_B");
    EXPECT_EQ(parsed.Count(), 2);
    EXPECT_TRUE(parsed.IsEnabled(ShaderKeywordMap::Create("KW_A")));
    EXPECT_TRUE(ParseShaderKeywords("").IsEmpty());
    EXPECT_TRUE(ParseShaderKeywords("   ").IsEmpty());
}

TEST_F(MaterialTest, ContentCrcFollowsShaderKeywordsAndSavedValues)
{
    Material* a = Make(lit);
    Material* b = Make(lit);
    EXPECT_EQ(a->ComputeContentCRC(), b->ComputeContentCRC());
    const uint32_t before = a->ComputeContentCRC();
    a->SetColor(kColor, ColorRGBAf(0, 1, 0, 1));
    EXPECT_NE(a->ComputeContentCRC(), before);
    b->EnableKeyword("CRC_KEYWORD");
    EXPECT_NE(b->ComputeContentCRC(), before);
}

TEST_F(MaterialTest, MaterialKeywordsCountDuringApplicationOnly)
{
    const int32_t materialOnly = ShaderKeywordMap::Create("MAT_ONLY");
    const int32_t global = ShaderKeywordMap::Create("GLOBAL_ON");
    SerializedPass pass = FakePass("P");
    pass.programs[1].m_SubPrograms.push_back(FakeVariant("vertex-mat", {"MAT_ONLY"}));
    pass.programs[2].m_SubPrograms.push_back(FakeVariant("fragment-mat", {"MAT_ONLY"}));
    Shader* keyed = MakeShader(ShaderForm("Test/Keyed", {}, {pass}));
    Material* material = Make(keyed);
    material->EnableKeyword("MAT_ONLY");
    GlobalShaderState& context = *GetGlobalShaderState();
    context.keywords.Enable(global);

    const Velmar::SubProgram* vertex = material->SetPass(0, context, 0);
    ASSERT_NE(vertex, nullptr);
    EXPECT_TRUE(vertex->keywords.IsEnabled(materialOnly));
    EXPECT_FALSE(context.keywords.IsEnabled(materialOnly));
    EXPECT_TRUE(context.keywords.IsEnabled(global));

    device.device.throwOnRaster = true;
    EXPECT_THROW(material->SetPass(0, context, 0), std::runtime_error);
    EXPECT_FALSE(context.keywords.IsEnabled(materialOnly));
    EXPECT_TRUE(context.keywords.IsEnabled(global));

    // The record's own application restores the same way.
    SharedMaterialData* record = material->AcquireSharedMaterialData();
    Velmar::Pass& first = *keyed->GetRuntimeShader()->GetActiveSubShader().passes[0];
    EXPECT_EQ(record->ApplyPass(context, keyed, first, nullptr, nullptr), vertex);
    EXPECT_FALSE(context.keywords.IsEnabled(materialOnly));
    record->Release(kMemMaterial);
    context.keywords.Disable(global);
    Object::Destroy(keyed);
}

TEST_F(MaterialTest, DestroyingAShaderMovesItsMaterialsToTheDefault)
{
    Shader* fallback = MakeShader(ShaderForm("Test/Error", {}));
    Shader::SetDefault(fallback);
    Shader* doomed = MakeShader(ShaderForm("Test/Doomed", {}));
    Material* material = Make(doomed);
    EXPECT_EQ(material->GetSharedMaterialData()->shader, doomed);
    Object::Destroy(doomed);
    EXPECT_EQ(material->GetSharedMaterialData()->shader, fallback);
    Shader::SetDefault(nullptr);
    Object::Destroy(fallback);
}

// ---- Creation ------------------------------------------------------------------------------------

TEST_F(MaterialTest, InstancesBelongToOneRenderer)
{
    Shader* fallback = MakeShader(ShaderForm("Test/Error", {}));
    Shader::SetDefault(fallback);
    Material* material = Make(lit);
    material->SetName("Hull");
    material->EnableKeyword("INSTANCE_KW");
    material->SetCustomRenderQueue(2450);
    material->SetLightmapFlags(2);
    material->SetOverrideTag("Kind", "Ship");
    material->SetFloat(kGlossiness, 0.3f);
    Material* renderer = Keep(Material::CreateEmpty(4, kMemBaseObject)); // any object stands for a renderer
    Material* otherRenderer = Keep(Material::CreateEmpty(4, kMemBaseObject));

    // The player's world is always playing: instancing never logs the edit-mode message there.
    LogRecorder log;
    Material* instance = Keep(Material::CreateInstance(material, renderer, 0));
    EXPECT_EQ(log.lines.size(), 0u);
    EXPECT_STREQ(instance->GetName(), "Hull (Instance)");
    EXPECT_EQ(instance->GetOwnerRendererID(), renderer->GetInstanceID());
    EXPECT_EQ(instance->GetSharedMaterialData()->ownerInstanceID, instance->GetInstanceID());
    EXPECT_EQ(instance->GetShaderKeywordString(), "INSTANCE_KW");
    EXPECT_EQ(instance->GetShaderKeywords(), material->GetShaderKeywords());
    EXPECT_EQ(instance->GetCustomRenderQueue(), 2450);
    EXPECT_EQ(instance->GetLightmapFlags(), 2u);
    EXPECT_EQ(instance->GetTag("Kind", false, ""), "Ship");
    EXPECT_EQ(instance->GetSavedProperties().m_Floats.at(kGlossiness), 0.3f);

    log.Clear();
    EXPECT_EQ(Material::CreateInstance(instance, renderer, 0), instance);
    EXPECT_EQ(log.lines.size(), 0u);
    Material* second = Keep(Material::CreateInstance(instance, otherRenderer, 1));
    EXPECT_EQ(log.lines.size(), 0u); // quiet
    EXPECT_STREQ(second->GetName(), "Hull (Instance) (Instance)");

    Material* fromDefault = Keep(Material::CreateInstance(nullptr, renderer, 1));
    EXPECT_EQ(std::string(fromDefault->GetName()), std::string(Material::GetDefault()->GetName()) + " (Instance)");
    EXPECT_EQ(Material::GetDefault(), Material::GetDefault());
    Object::Destroy(Material::GetDefault());
    Shader::SetDefault(nullptr);
    Object::Destroy(fallback);
}

TEST_F(MaterialTest, CopiesKeepTagsNewMaterialsHaveNone)
{
    Material* source = Make(lit);
    source->SetOverrideTag("Kind", "Ship");
    source->SetFloat(kGlossiness, 0.8f);
    Material* copy = Keep(Material::CreateCopy(*source, 0));
    EXPECT_EQ(copy->GetTag("Kind", false, ""), "Ship");
    EXPECT_EQ(copy->GetFloat(kGlossiness), 0.8f);
    Material* fresh = Make(lit);
    EXPECT_EQ(fresh->GetTag("Kind", false, ""), "");
    EXPECT_STREQ(fresh->GetName(), "Test/Lit");

    Shader* other = MakeShader(ShaderForm("Test/Other", {}));
    Material* target = Make(other);
    target->SetName("Target");
    target->CopyPropertiesFrom(*source);
    EXPECT_EQ(target->GetShaderPPtr().GetInstanceID(), other->GetInstanceID());
    EXPECT_STREQ(target->GetName(), "Target");
    EXPECT_EQ(target->GetFloat(kGlossiness), 0.8f); // draws with the source's sheet
    Object::Destroy(other);
}

TEST_F(MaterialTest, BuiltInMaterialsComeThroughTheScriptMapper)
{
    ScriptMapper* mapper = NewObject<ScriptMapper>();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    Shader* standard = MakeShader(ShaderForm("Standard", {}));
    mapper->AddShader(standard, "Standard");
    Material* material = Material::GetDefault();
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), standard->GetInstanceID());
    EXPECT_EQ(material->GetHideFlags(), 61u);
    EXPECT_EQ(Material::GetDefault(), material);
    // The class clean-up destroys what it made: a shut-down without the player's sweep of every
    // object would leak it otherwise.
    const int32_t id = material->GetInstanceID();
    Material::CleanupClass();
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    Object::Destroy(mapper);
    Object::Destroy(standard);
}

TEST_F(MaterialTest, ALaterGraphicsStartUpKeepsTheDefaultMaterialPointer)
{
    // Registered once whatever ran before: the fixture's tear-down unregisters the class.
    Material::CleanupClass();
    Material::InitializeClass();
    GetGlobalCallbacks().didInitializeGraphics.Invoke();
    Material* first = GetDefaultMaterialPointer();
    ASSERT_NE(nullptr, first);
    const int32_t id = first->GetInstanceID();
    GetGlobalCallbacks().didInitializeGraphics.Invoke();
    EXPECT_EQ(first, GetDefaultMaterialPointer());
    Material::CleanupClass();
    EXPECT_EQ(nullptr, GetDefaultMaterialPointer());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}
} // namespace
