// The instancing layout from program layouts, and the renderer-sheet compatibility rule.
#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"
#include "Runtime/Shaders/GpuPrograms/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// A program layout with a per-instance constant buffer.
GpuProgramParameters& PerInstance(GpuProgramParameters& layout)
{
    layout.AddConstantBuffer("QuellinInstancing_Props", 4096, 0, GpuProgramParameters::kConstantBufferPerInstance);
    return layout;
}

void Build(InstancingLayout& instancing, const GpuProgramParameters* vertex, const GpuProgramParameters* fragment)
{
    const GpuProgramParameters* stages[kInstancingStageCount] = {vertex, fragment};
    instancing.Build(stages);
}
} // namespace

TEST(InstancingLayout, WorldMatrixArraysOnly)
{
    GpuProgramParameters vertex;
    PerInstance(vertex);
    vertex.AddMatrixParam("quellin_ObjectToWorldArray", 0, 500, kShaderParamFloat, 4, 4, 0, nullptr);
    vertex.AddMatrixParam("quellin_WorldToObjectArray", 32000, 500, kShaderParamFloat, 4, 4, 0, nullptr);
    vertex.AddVectorParam("_Color", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    vertex.FinishLayout();
    InstancingLayout instancing;
    Build(instancing, &vertex, nullptr);
    EXPECT_EQ(500, instancing.maxInstances);
    EXPECT_TRUE(instancing.hasObjectToWorld);
    EXPECT_TRUE(instancing.hasWorldToObject);
    EXPECT_FALSE(instancing.hasLODFade);
    EXPECT_EQ(2, instancing.perInstancePropertyCount);
    EXPECT_EQ(128, instancing.bytesPerInstance);
    for (const InstancingLayout::Property& property : instancing.properties)
        EXPECT_EQ(InstancingLayout::kNotPerInstance, property.kind);
    ASSERT_NE(nullptr, instancing.FindProperty(FastPropertyName("_Color")));
}

TEST(InstancingLayout, SmallestArrayAndSharedNames)
{
    GpuProgramParameters vertex, fragment;
    PerInstance(vertex);
    vertex.AddVectorParam("_Tint", 0, 250, kShaderParamFloat, 4, 0, nullptr);
    vertex.AddVectorParam("_Glow", 4000, 125, kShaderParamFloat, 1, 0, nullptr);
    vertex.AddVectorParam("_Glow", 0, 0, kShaderParamFloat, 1, -1, nullptr); // also a global of that name
    vertex.AddVectorParam("quellin_LODFadeArray", 6000, 250, kShaderParamFloat, 4, 0, nullptr);
    PerInstance(fragment);
    fragment.AddVectorParam("_Tint", 0, 250, kShaderParamFloat, 4, 0, nullptr);
    vertex.FinishLayout();
    fragment.FinishLayout();
    InstancingLayout instancing;
    Build(instancing, &vertex, &fragment);
    EXPECT_EQ(125, instancing.maxInstances);
    EXPECT_TRUE(instancing.hasLODFade);
    ASSERT_NE(nullptr, instancing.FindProperty(FastPropertyName("_Glow")));
    EXPECT_EQ(InstancingLayout::kPerInstanceFloat, instancing.FindProperty(FastPropertyName("_Glow"))->kind);
    EXPECT_EQ(InstancingLayout::kPerInstanceVector, instancing.FindProperty(FastPropertyName("_Tint"))->kind);
    EXPECT_EQ(2u, instancing.properties.size());
    EXPECT_EQ(3, instancing.perInstancePropertyCount);
    EXPECT_EQ(16 + 4 + 4, instancing.bytesPerInstance);
}

TEST(InstancingLayout, NoPerInstanceBufferMeansNoInstancing)
{
    GpuProgramParameters vertex;
    vertex.AddVectorParam("_Color", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    vertex.AddConstantBuffer("Ordinary", 16, 0, 0);
    vertex.AddVectorParam("_Array", 0, 8, kShaderParamFloat, 4, 0, nullptr);
    vertex.FinishLayout();
    InstancingLayout instancing;
    instancing.maxInstances = 9;
    Build(instancing, &vertex, nullptr);
    EXPECT_EQ(0, instancing.maxInstances);
    EXPECT_TRUE(instancing.properties.empty());
    EXPECT_EQ(0, instancing.bytesPerInstance);
}

TEST(InstancingLayout, SheetCompatibility)
{
    GpuProgramParameters vertex;
    PerInstance(vertex);
    vertex.AddVectorParam("_Tint", 0, 100, kShaderParamFloat, 4, 0, nullptr);
    vertex.AddVectorParam("_Global", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    vertex.FinishLayout();
    InstancingLayout instancing;
    Build(instancing, &vertex, nullptr);

    struct Case
    {
        const char* what;
        void (*fill)(ShaderPropertySheet&);
        bool compatible;
    };
    const Case cases[] = {
        {"empty", [](ShaderPropertySheet&) {}, true},
        {"per-instance vector",
         [](ShaderPropertySheet& s) { s.SetVector(FastPropertyName("_Tint"), Vector4f(1, 1, 1, 1), 0); }, true},
        {"same name as a float", [](ShaderPropertySheet& s) { s.SetFloat(FastPropertyName("_Tint"), 0, 1.0f); }, false},
        {"unused name", [](ShaderPropertySheet& s) { s.SetFloat(FastPropertyName("_Unused"), 0, 1.0f); }, true},
        {"name used but not per instance",
         [](ShaderPropertySheet& s) { s.SetVector(FastPropertyName("_Global"), Vector4f(1, 1, 1, 1), 0); }, false},
        {"a texture", [](ShaderPropertySheet& s) { s.SetTextureID(FastPropertyName("_SomeTex"), 3, 2, 0); }, false},
        {"an array",
         [](ShaderPropertySheet& s) {
             s.AddArrayProperty(FastPropertyName("_Tint"), ShaderPropertySheet::kVectorType, 2);
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShaderPropertySheet sheet(kMemShader);
        c.fill(sheet);
        EXPECT_EQ(c.compatible, instancing.IsSheetCompatible(sheet));
    }
}

TEST(InstancingLayout, ConstantsAndAvailability)
{
    for (float value : GetInstancingDefaultMatrix().m_Data)
        EXPECT_EQ(0.0f, value);
    EXPECT_TRUE(kSLPropQuellinBaseInstanceID.IsValid());
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.supportsInstancing;
    caps.supportsInstancing = true;
    GetGlobalCallbacks().didInitializeGraphics.Invoke();
    EXPECT_TRUE(IsInstancingAvailable());
    caps.supportsInstancing = false;
    GetGlobalCallbacks().didInitializeGraphics.Invoke();
    EXPECT_FALSE(IsInstancingAvailable());
    caps.supportsInstancing = saved;
}
