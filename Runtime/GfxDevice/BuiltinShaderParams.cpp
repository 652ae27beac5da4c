#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
const char kNotInitialized[] = "<noninit>";

const char* const kPerDrawMatrixNames[kBuiltinPerDrawMatrixCount] = {
    "glstate_matrix_mvp",    "glstate_matrix_modelview0",           "quellin_ObjectToWorld",
    "quellin_WorldToObject", "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
};

const char* const kVectorNames[kBuiltinVectorParamCount] = {
    "quellin_LightColor0",
    "quellin_LightColor1",
    "quellin_LightColor2",
    "quellin_LightColor3",
    "quellin_LightColor4",
    "quellin_LightColor5",
    "quellin_LightColor6",
    "quellin_LightColor7",
    "quellin_LightPosition0",
    "quellin_LightPosition1",
    "quellin_LightPosition2",
    "quellin_LightPosition3",
    "quellin_LightPosition4",
    "quellin_LightPosition5",
    "quellin_LightPosition6",
    "quellin_LightPosition7",
    "quellin_SpotDirection0",
    "quellin_SpotDirection1",
    "quellin_SpotDirection2",
    "quellin_SpotDirection3",
    "quellin_SpotDirection4",
    "quellin_SpotDirection5",
    "quellin_SpotDirection6",
    "quellin_SpotDirection7",
    "quellin_LightAtten0",
    "quellin_LightAtten1",
    "quellin_LightAtten2",
    "quellin_LightAtten3",
    "quellin_LightAtten4",
    "quellin_LightAtten5",
    "quellin_LightAtten6",
    "quellin_LightAtten7",
    "quellin_VertexLightParams",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "quellin_WorldTransformParams",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "quellin_OrthoParams",
    "_LightPositionRange",
    "quellin_Ambient",
    "quellin_LightmapFade",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "quellin_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "quellin_ShadowSplitSpheres0",
    "quellin_ShadowSplitSpheres1",
    "quellin_ShadowSplitSpheres2",
    "quellin_ShadowSplitSpheres3",
    "quellin_ShadowSplitSqRadii",
    "quellin_ShadowCascadeScales",
    "quellin_ShadowFadeCenterAndType",
    "quellin_LODFade",
    "quellin_LightmapST",
    "quellin_DynamicLightmapST",
    "quellin_SHAr",
    "quellin_SHAg",
    "quellin_SHAb",
    "quellin_SHBr",
    "quellin_SHBg",
    "quellin_SHBb",
    "quellin_SHC",
    "_Time",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "quellin_DeltaTime",
    "quellin_4LightPosX0",
    "quellin_4LightPosY0",
    "quellin_4LightPosZ0",
    "quellin_4LightAtten0",
    "quellin_FogStart",
    "quellin_FogEnd",
    "quellin_FogDensity",
    "quellin_FogColor",
    "quellin_FogParams",
    "quellin_NPOTScale",
    "quellin_CameraWorldClipPlanes0",
    "quellin_CameraWorldClipPlanes1",
    "quellin_CameraWorldClipPlanes2",
    "quellin_CameraWorldClipPlanes3",
    "quellin_CameraWorldClipPlanes4",
    "quellin_CameraWorldClipPlanes5",
    "quellin_AmbientSky",
    "quellin_AmbientEquator",
    "quellin_AmbientGround",
    "quellin_IndirectSpecColor",
    "quellin_SpecCube0_HDR",
    "quellin_SpecCube0_BoxMax",
    "quellin_SpecCube0_BoxMin",
    "quellin_SpecCube0_ProbePosition",
    "quellin_SpecCube1_HDR",
    "quellin_SpecCube1_BoxMax",
    "quellin_SpecCube1_BoxMin",
    "quellin_SpecCube1_ProbePosition",
    "quellin_BillboardNormal",
    "quellin_BillboardTangent",
    "quellin_BillboardCameraParams",
    "quellin_ProbeVolumeMin",
    "quellin_ProbeVolumeSizeInv",
    "quellin_ProbeVolumeParams",
    "quellin_StereoEyeIndex",
};

const char* const kMatrixNames[kBuiltinMatrixParamCount] = {
    "glstate_matrix_projection",
    "quellin_MatrixV",
    "quellin_MatrixInvV",
    "quellin_MatrixVP",
    "quellin_WorldToCamera",
    "quellin_CameraToWorld",
    "quellin_WorldToShadow0",
    "quellin_WorldToShadow1",
    "quellin_WorldToShadow2",
    "quellin_WorldToShadow3",
    "quellin_LightmapMatrix",
    "quellin_Projector",
    "quellin_ProjectorDistance",
    "quellin_ProjectorClip",
    "quellin_GUIClipTextureMatrix",
    "quellin_WorldToLight",
    "quellin_CameraProjection",
    "quellin_CameraInvProjection",
    "quellin_ProbeVolumeWorldToObject",
};

const char* const kTextureNames[kBuiltinTextureParamCount] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "quellin_Lightmap",
    "quellin_LightmapInd",
    "quellin_DynamicLightmap",
    "quellin_DynamicDirectionality",
    "quellin_DynamicNormal",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "quellin_RandomRotation16",
    "quellin_NHxRoughness",
    "quellin_SpecCube0",
    "quellin_SpecCube1",
    "quellin_ProbeVolumeSH",
};

struct NameIndex
{
    const char* name;
    int index;
};

struct ArrayName
{
    const char* name;
    int first;
    uint16_t length;
};

const NameIndex kPerDrawAliases[] = {{"_Object2World", 2}, {"_World2Object", 3}};

const NameIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},        {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},        {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},      {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25},   {"glstate_light2_attenuation", 26},   {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17}, {"glstate_light2_spotDirection", 18},
    {"glstate_light3_spotDirection", 19},
};

const ArrayName kVectorArrays[] = {
    {"quellin_LightColor", 0, 8},
    {"quellin_LightPosition", 8, 8},
    {"quellin_SpotDirection", 16, 8},
    {"quellin_LightAtten", 24, 8},
    {"_ShadowOffsets", 45, 4},
    {"quellin_ShadowSplitSpheres", 53, 4},
    {"quellin_CameraWorldClipPlanes", 85, 6},
};

const NameIndex kMatrixAliases[] = {
    {"_World2Shadow", 6},          {"_World2Shadow0", 6},        {"_World2Shadow1", 7},
    {"_World2Shadow2", 8},         {"_World2Shadow3", 9},        {"quellin_World2Shadow", 6},
    {"quellin_World2Shadow0", 6},  {"quellin_World2Shadow1", 7}, {"quellin_World2Shadow2", 8},
    {"quellin_World2Shadow3", 9},  {"_WorldToCamera", 4},        {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14}, {"_LightMatrix0", 15},        {"_Projector", 11},
    {"_ProjectorDistance", 12},    {"_ProjectorClip", 13},
};

const ArrayName kMatrixArrays[] = {{"quellin_WorldToShadow", 6, 4}};

// A sorted table with room for its list names, aliases and array names.
template<int Capacity>
struct SortedTable
{
    NameIndex entries[Capacity];
    int count = 0;

    void Add(const char* name, int index) { entries[count++] = {name, index}; }
    void Sort()
    {
        std::sort(entries, entries + count,
                  [](const NameIndex& a, const NameIndex& b) { return std::strcmp(a.name, b.name) < 0; });
    }
    bool Find(const char* name, int& outIndex) const
    {
        if (name == nullptr)
            return false;
        const NameIndex* end = entries + count;
        const NameIndex* it = std::lower_bound(entries, end, name, [](const NameIndex& entry, const char* key) {
            return std::strcmp(entry.name, key) < 0;
        });
        if (it == end || std::strcmp(it->name, name) != 0)
            return false;
        outIndex = it->index;
        return true;
    }
};

struct BuiltinNameRecord
{
    bool built = false;
    SortedTable<kBuiltinPerDrawMatrixCount + 2> perDraw;
    SortedTable<kBuiltinVectorParamCount + 16 + 7> vectors;
    SortedTable<kBuiltinMatrixParamCount + 17 + 1> matrices;
    SortedTable<kBuiltinTextureParamCount> textures;
    uint16_t vectorArraySizes[kBuiltinVectorParamCount];
    uint16_t matrixArraySizes[kBuiltinMatrixParamCount];
};

BuiltinNameRecord s_Names;

template<int Capacity, int N>
void AddList(SortedTable<Capacity>& table, const char* const (&names)[N])
{
    for (int i = 0; i < N; ++i)
        table.Add(names[i], i);
}

// The tables are constant data; building them on first use keeps lookups before the
// property-name system starts from failing silently.
const BuiltinNameRecord& Names()
{
    if (!s_Names.built)
        InitializeBuiltinShaderParamNames();
    return s_Names;
}

template<int N>
const char* NameAt(const char* const (&names)[N], int index)
{
    return index >= 0 && index < N ? names[index] : kNotInitialized;
}
} // namespace

void BuiltinShaderParamValues::Reset()
{
    std::memset(vectors, 0, sizeof(vectors));
    std::memset(matrices, 0, sizeof(matrices));
    for (BuiltinTextureParam& texture : textures)
        texture = {0, 0, 1, 0, -1};
}

void InitializeBuiltinShaderParamNames()
{
    if (s_Names.built)
        return;
    BuiltinNameRecord& r = s_Names;
    r.perDraw.count = r.vectors.count = r.matrices.count = r.textures.count = 0;

    AddList(r.perDraw, kPerDrawMatrixNames);
    for (const NameIndex& alias : kPerDrawAliases)
        r.perDraw.Add(alias.name, alias.index);
    r.perDraw.Sort();

    AddList(r.vectors, kVectorNames);
    std::fill(std::begin(r.vectorArraySizes), std::end(r.vectorArraySizes), uint16_t(1));
    for (const NameIndex& alias : kVectorAliases)
        r.vectors.Add(alias.name, alias.index);
    for (const ArrayName& array : kVectorArrays)
    {
        r.vectors.Add(array.name, array.first);
        r.vectorArraySizes[array.first] = array.length;
    }
    r.vectors.Sort();

    AddList(r.matrices, kMatrixNames);
    std::fill(std::begin(r.matrixArraySizes), std::end(r.matrixArraySizes), uint16_t(1));
    for (const NameIndex& alias : kMatrixAliases)
        r.matrices.Add(alias.name, alias.index);
    for (const ArrayName& array : kMatrixArrays)
    {
        r.matrices.Add(array.name, array.first);
        r.matrixArraySizes[array.first] = array.length;
    }
    r.matrices.Sort();

    AddList(r.textures, kTextureNames);
    r.textures.Sort();
    r.built = true;
}

void CleanupBuiltinShaderParamNames()
{
    s_Names.built = false;
}

bool FindBuiltinPerDrawMatrixParam(const char* name, int& outIndex)
{
    return Names().perDraw.Find(name, outIndex);
}

bool FindBuiltinVectorParam(const char* name, int& outIndex)
{
    return Names().vectors.Find(name, outIndex);
}

bool FindBuiltinMatrixParam(const char* name, int& outIndex)
{
    return Names().matrices.Find(name, outIndex);
}

bool FindBuiltinTextureParam(const char* name, int& outIndex)
{
    return Names().textures.Find(name, outIndex);
}

bool SetBuiltinPerDrawMatrixParam(BuiltinMatrixParamIndices& bindings, const char* name, int index, int rows,
                                  int columns, int constantBufferKey, bool isVectorArray)
{
    int slot;
    if (!FindBuiltinPerDrawMatrixParam(name, slot))
        return false;
    BuiltinMatrixParam& param = bindings.mat[slot];
    param.gpuIndex = index;
    param.rows = static_cast<int16_t>(rows);
    param.cols = static_cast<int16_t>(columns);
    param.cbKey = constantBufferKey;
    param.isVectorArray = isVectorArray;
    return true;
}

const char* GetBuiltinPerDrawMatrixName(int index)
{
    return NameAt(kPerDrawMatrixNames, index);
}

const char* GetBuiltinVectorName(int index)
{
    return NameAt(kVectorNames, index);
}

const char* GetBuiltinMatrixName(int index)
{
    return NameAt(kMatrixNames, index);
}

const char* GetBuiltinTextureName(int index)
{
    return NameAt(kTextureNames, index);
}

uint16_t GetBuiltinVectorArraySize(int index)
{
    return index >= 0 && index < kBuiltinVectorParamCount ? Names().vectorArraySizes[index] : 0;
}

uint16_t GetBuiltinMatrixArraySize(int index)
{
    return index >= 0 && index < kBuiltinMatrixParamCount ? Names().matrixArraySizes[index] : 0;
}
