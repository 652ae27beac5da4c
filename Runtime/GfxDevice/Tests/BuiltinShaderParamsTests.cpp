#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <string>

#include <gtest/gtest.h>

namespace
{
TEST(BuiltinShaderParams, LookupsByName)
{
    enum Table
    {
        kVector,
        kMatrix,
        kTexture,
        kPerDraw,
    };
    struct Case
    {
        const char* name;
        Table table;
        int index; // -1: not a built-in of that table
    };
    const Case cases[] = {
        {"_ProjectionParams", kVector, 38},
        {"quellin_LightColor", kVector, 0},
        {"quellin_LightColor0", kVector, 0},
        {"glstate_light2_position", kVector, 10},
        {"quellin_CameraWorldClipPlanes", kVector, 85},
        {"quellin_StereoEyeIndex", kVector, 109},
        {"_World2Shadow", kMatrix, 6},
        {"quellin_WorldToShadow", kMatrix, 6},
        {"_World2Shadow3", kMatrix, 9},
        {"_LightMatrix0", kMatrix, 15},
        {"quellin_ProbeVolumeWorldToObject", kMatrix, 18},
        {"_Object2World", kPerDraw, 2},
        {"quellin_ObjectToWorld", kPerDraw, 2},
        {"_World2Object", kPerDraw, 3},
        {"quellin_ProbeVolumeSH", kTexture, 21},
        {"white", kTexture, 0},
        {"_time", kVector, -1}, // case matters
        {"_Time", kMatrix, -1},
        {"quellin_LightColor8", kVector, -1},
        {"", kVector, -1},
    };
    for (const Case& c : cases)
    {
        int index = -1;
        bool found = false;
        switch (c.table)
        {
            case kVector: found = FindBuiltinVectorParam(c.name, index); break;
            case kMatrix: found = FindBuiltinMatrixParam(c.name, index); break;
            case kTexture: found = FindBuiltinTextureParam(c.name, index); break;
            case kPerDraw: found = FindBuiltinPerDrawMatrixParam(c.name, index); break;
        }
        EXPECT_EQ(found, c.index >= 0) << c.name;
        if (c.index >= 0)
        {
            EXPECT_EQ(index, c.index) << c.name;
        }
    }
    int index;
    EXPECT_FALSE(FindBuiltinVectorParam(nullptr, index));
    EXPECT_EQ(kBuiltinVectorNameTag + 38u, 0x40000026u);
}

TEST(BuiltinShaderParams, ArraySizesAndNames)
{
    EXPECT_EQ(GetBuiltinVectorArraySize(0), 8);
    EXPECT_EQ(GetBuiltinVectorArraySize(1), 1);
    EXPECT_EQ(GetBuiltinVectorArraySize(45), 4);
    EXPECT_EQ(GetBuiltinVectorArraySize(85), 6);
    EXPECT_EQ(GetBuiltinMatrixArraySize(6), 4);
    EXPECT_EQ(GetBuiltinMatrixArraySize(7), 1);
    EXPECT_EQ(GetBuiltinVectorArraySize(110), 0);

    EXPECT_STREQ(GetBuiltinVectorName(110), "<noninit>");
    EXPECT_STREQ(GetBuiltinVectorName(-1), "<noninit>");
    EXPECT_STREQ(GetBuiltinTextureName(21), "quellin_ProbeVolumeSH");
    EXPECT_STREQ(GetBuiltinMatrixName(6), "quellin_WorldToShadow0"); // the list name, not an alias
    EXPECT_STREQ(GetBuiltinPerDrawMatrixName(5), "glstate_matrix_invtrans_modelview0");
    EXPECT_STREQ(GetBuiltinPerDrawMatrixName(6), "<noninit>");
    // Every list name finds its own index.
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(GetBuiltinVectorName(i), index));
        EXPECT_EQ(index, i) << GetBuiltinVectorName(i);
    }
    for (int i = 0; i < kBuiltinMatrixParamCount; ++i)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinMatrixParam(GetBuiltinMatrixName(i), index));
        EXPECT_EQ(index, i) << GetBuiltinMatrixName(i);
    }
}

TEST(BuiltinShaderParams, PerDrawMatrixBindings)
{
    BuiltinMatrixParamIndices bindings = {};
    for (BuiltinMatrixParam& param : bindings.mat)
        param.gpuIndex = -1;
    EXPECT_TRUE(SetBuiltinPerDrawMatrixParam(bindings, "_World2Object", 12, 4, 4, 3, true));
    EXPECT_EQ(bindings.mat[kShaderMatWorldToObject].gpuIndex, 12);
    EXPECT_EQ(bindings.mat[kShaderMatWorldToObject].rows, 4);
    EXPECT_EQ(bindings.mat[kShaderMatWorldToObject].cbKey, 3);
    EXPECT_TRUE(bindings.mat[kShaderMatWorldToObject].isVectorArray);
    const BuiltinMatrixParamIndices before = bindings;
    EXPECT_FALSE(SetBuiltinPerDrawMatrixParam(bindings, "quellin_MatrixV", 1, 4, 4, 0, false));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&before), sizeof(before)),
              std::string(reinterpret_cast<const char*>(&bindings), sizeof(bindings)));
}

TEST(BuiltinShaderParams, ValueBlockStartsZeroedWithDefaultTextureEntries)
{
    BuiltinShaderParamValues values;
    values.Reset();
    EXPECT_EQ(values.vectors[109].x, 0.0f);
    EXPECT_EQ(values.matrices[18][15], 0.0f);
    for (const BuiltinTextureParam& texture : values.textures)
    {
        EXPECT_EQ(texture.dimension, 1);
        EXPECT_EQ(texture.stage, -1);
        EXPECT_EQ(texture.textureID, 0u);
    }
}
} // namespace
