#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainSplats.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// A script mapper holding the named shaders for the scope (the program's own, if any, comes back
// after it), built on the fake program device.
struct TerrainShaders
{
    // Each shader's layer values: 0 none, 1 smoothness and metallic (the standard kind's), 2
    // smoothness and specular colours (the specular kind's).
    explicit TerrainShaders(const std::vector<std::pair<const char*, int>>& shaders)
    {
        previousDevice = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        previousReal = GetRealGfxDevicePointer();
        device = new ShaderDeviceScope();
        previousMapper = GetScriptMapper();
        mapper = NewObject<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        for (const auto& [name, layerValues] : shaders)
        {
            std::vector<TestProperty> properties;
            if (layerValues == 1)
                properties = {{"_Smoothness0", kSerializedPropertyFloat, {0.5f}},
                              {"_Metallic0", kSerializedPropertyFloat, {0.0f}}};
            else if (layerValues == 2)
                properties = {{"_Smoothness0", kSerializedPropertyFloat, {0.5f}},
                              {"_Specular0", kSerializedPropertyColor, {0, 0, 0, 0}}};
            Shader* shader = MakeShader(ShaderForm(name, properties));
            mapper->AddShader(shader, name);
            made.push_back(shader);
        }
    }
    ~TerrainShaders()
    {
        SetManagerPtrInContext(ManagerContext::kScriptMapper, previousMapper);
        Object::Destroy(mapper);
        for (Shader* shader : made)
            Object::Destroy(shader);
        delete device;
        SetGfxDevice(previousDevice);
        // The real device's getter falls back on the main one: only a registered one comes back.
        SetRealGfxDevice(previousReal == previousDevice ? nullptr : previousReal);
    }
    std::string Name(const Shader* shader) const
    {
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i] == shader)
                return made[i]->GetName();
        return shader == nullptr ? "none" : "another";
    }
    ShaderDeviceScope* device = nullptr;
    GfxDevice* previousDevice = nullptr;
    GfxDevice* previousReal = nullptr;
    ScriptMapper* previousMapper = nullptr;
    ScriptMapper* mapper = nullptr;
    std::vector<Shader*> made;
};
} // namespace

// Each material kind takes its own three shaders where they exist and "Diffuse" for each one that
// does not, with one error; the kinds' smoothness and metallic needs mark the base map dirty only
// when they change.
TEST(SplatMaterials, ShadersByMaterialKindFallBackOneByOneAndNeedsMarkTheBaseMapDirty)
{
    TerrainShaders shaders({{"Nature/Terrain/Standard", true},
                            {"Hidden/TerrainEngine/Splatmap/Standard-AddPass", true},
                            {"Nature/Terrain/Diffuse", false},
                            {"Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", false},
                            {"Diffuse", false}});
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(64, 10, 64));
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.m_Splats.resize_initialized(2);
    splats.m_AlphamapResolution = 16;
    EnsureAlphamapTextures(data);
    for (const PPtr<Texture2D>& t : splats.m_AlphaTextures)
        scene.objects.push_back(t.GetInstanceID());

    struct Case
    {
        int32_t kind;
        const char *first, *add, *base;
        bool error, smoothness;
    };
    const Case cases[] = {
        {0, "Nature/Terrain/Standard", "Hidden/TerrainEngine/Splatmap/Standard-AddPass", "Diffuse", false, true},
        {1, "Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse", false, false},
        // No specular shaders here: each of the three falls back on its own.
        {2, "Diffuse", "Diffuse", "Diffuse", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        LogRecorder log;
        splats.m_MaterialRequiresSmoothness = splats.m_MaterialRequiresMetallic = false;
        splats.m_BaseMapDirty = false;
        SplatMaterials materials(data.GetInstanceID(), c.kind, 0, ColorRGBA32(127, 127, 127, 255), 0.078125f);
        EXPECT_EQ(shaders.Name(materials.GetFirstPassShader()), c.first);
        EXPECT_EQ(shaders.Name(materials.GetAddPassShader()), c.add);
        EXPECT_EQ(shaders.Name(materials.GetBasemapShader()), c.base);
        EXPECT_EQ(log.Count(kLogTypeError, SplatMaterials::kMissingShadersText), c.error ? 1u : 0u);
        EXPECT_EQ(splats.m_MaterialRequiresSmoothness, c.smoothness);
        EXPECT_EQ(splats.m_MaterialRequiresMetallic, c.smoothness);
        EXPECT_EQ(splats.m_BaseMapDirty, c.smoothness) << "dirty only when the needs changed";
        // Unchanged needs leave the flag alone.
        splats.m_BaseMapDirty = false;
        materials.Update();
        EXPECT_FALSE(splats.m_BaseMapDirty);
        if (c.kind == 0)
        {
            // To the diffuse kind: the needs go, and the base map must be made again.
            materials.SetTemplate(0, 1);
            EXPECT_EQ(shaders.Name(materials.GetFirstPassShader()), "Nature/Terrain/Diffuse");
            EXPECT_FALSE(splats.m_MaterialRequiresSmoothness);
            EXPECT_TRUE(splats.m_BaseMapDirty);
        }
    }
}

// The highlight keyword of each pass material follows the layer values its shader declares: the
// metallic kind's and the specular kind's passes light their highlights, the diffuse kind's none;
// a change of kind takes the old keyword away.
TEST(SplatMaterials, PassMaterialsCarryTheHighlightKeywordOfTheirKind)
{
    TerrainShaders shaders({{"Nature/Terrain/Standard", 1},
                            {"Hidden/TerrainEngine/Splatmap/Standard-AddPass", 1},
                            {"Nature/Terrain/Diffuse", 0},
                            {"Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", 0},
                            {"Nature/Terrain/Specular", 2},
                            {"Hidden/TerrainEngine/Splatmap/Specular-AddPass", 2},
                            {"Hidden/TerrainEngine/Splatmap/Specular-Base", 0},
                            {"Diffuse", 0}});
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(64, 10, 64));
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.m_Splats.resize_initialized(5); // two passes
    splats.m_AlphamapResolution = 16;
    EnsureAlphamapTextures(data);
    for (const PPtr<Texture2D>& t : splats.m_AlphaTextures)
        scene.objects.push_back(t.GetInstanceID());
    ASSERT_EQ(splats.m_AlphaTextures.size(), 2u);

    const auto keywords = [](Material* material) {
        return material != nullptr ? material->GetShaderKeywordString() : std::string("(no material)");
    };
    struct Case
    {
        int32_t kind;
        const char* keywords;
    };
    const Case cases[] = {{0, "_TERRAIN_METALLIC"}, {1, ""}, {2, "_TERRAIN_SPECULAR"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        SplatMaterials materials(data.GetInstanceID(), c.kind, 0, ColorRGBA32(127, 127, 127, 255), 0.078125f);
        EXPECT_EQ(keywords(materials.GetSplatMaterial(0)), c.keywords);
        EXPECT_EQ(keywords(materials.GetSplatMaterial(1)), c.keywords);
        EXPECT_EQ(keywords(materials.GetBasemapMaterial()).find("_TERRAIN_"), std::string::npos);
        for (const Case& other : cases)
        {
            if (other.kind == c.kind)
                continue;
            SCOPED_TRACE(other.kind);
            materials.SetTemplate(0, other.kind);
            EXPECT_EQ(keywords(materials.GetSplatMaterial(0)), other.keywords);
            materials.SetTemplate(0, c.kind);
            EXPECT_EQ(keywords(materials.GetSplatMaterial(1)), c.keywords);
        }
    }
}

// A terrain that wakes before its data is loaded makes its materials without it: no textures and
// no base-map material. They are made again once the data resolves, and only then.
TEST(SplatMaterials, MaterialsMadeBeforeTheirDataResolvesAreMadeAgainWhenItArrives)
{
    TerrainShaders shaders(
        {{"Nature/Terrain/Diffuse", true}, {"Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", true}, {"Diffuse", true}});
    TerrainScene scene;
    const int32_t id = Object::AllocateNextLowestInstanceID();
    SplatMaterials materials(id, 1, 0, ColorRGBA32(127, 127, 127, 255), 0.078125f);
    EXPECT_EQ(materials.GetBasemapMaterial(), nullptr) << "no data yet";
    materials.UpdateIfDataArrived();
    EXPECT_EQ(materials.GetBasemapMaterial(), nullptr) << "still none";

    auto* data =
        static_cast<TerrainData*>(Object::Produce(TypeOf<TerrainData>(), id, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(data, nullptr);
    scene.objects.insert(scene.objects.begin(), id);
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(64, 10, 64));
    data->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    materials.UpdateIfDataArrived();
    Material* basemap = materials.GetBasemapMaterial();
    ASSERT_NE(basemap, nullptr) << "made once the data is there";
    materials.UpdateIfDataArrived();
    EXPECT_EQ(materials.GetBasemapMaterial(), basemap) << "not made again after that";
}
