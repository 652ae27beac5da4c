#pragma once
// The stored records of a TerrainData besides the heightmap: splat prototypes and the splat
// database's stored fields, detail patches, detail prototypes and the detail database's stored
// fields, tree instances and tree prototypes. Drawing them (splat maps, details) belongs to the
// terrain renderer; here they are data, streamed in the asset's layout:
//
//     TerrainData: "m_Name", "m_SplatDatabase", "m_DetailDatabase" (with the tree database's two
//     arrays between "m_WavingGrassSpeed" and "m_PreloadTextureAtlasData"), "m_Heightmap".

#include <cstdint>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Textures/Texture2D.h"

struct SplatPrototype
{
    DECLARE_SERIALIZE(SplatPrototype)
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize = Vector2f(15, 15);
    Vector2f tileOffset = Vector2f(0, 0);
    Vector4f specularMetallic = Vector4f(0, 0, 0, 0);
    float smoothness = 0;
};

template<class TransferFunction>
void SplatPrototype::Transfer(TransferFunction& transfer)
{
    TRANSFER(texture);
    TRANSFER(normalMap);
    transfer.Transfer(tileSize, "tileSize", kFlowStyleFlag);
    transfer.Transfer(tileOffset, "tileOffset", kFlowStyleFlag);
    transfer.Transfer(specularMetallic, "specularMetallic", kFlowStyleFlag);
    TRANSFER(smoothness);
}

struct SplatDatabase
{
    DECLARE_SERIALIZE(SplatDatabase)
    dynamic_array<SplatPrototype> m_Splats = dynamic_array<SplatPrototype>(kMemTerrain);
    dynamic_array<PPtr<Texture2D>> m_AlphaTextures = dynamic_array<PPtr<Texture2D>>(kMemTerrain);
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    int32_t m_ColorSpace = -1;
    bool m_MaterialRequiresMetallic = true;
    bool m_MaterialRequiresSmoothness = true;
    // Not stored: the base map and the metallic base made from the layers (owned, hidden), and
    // whether they must be made again before they are next used.
    Texture2D* m_BaseMap = nullptr;
    Texture2D* m_MetallicBase = nullptr;
    bool m_BaseMapDirty = true;
};

template<class TransferFunction>
void SplatDatabase::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Splats);
    TRANSFER(m_AlphaTextures);
    TRANSFER(m_AlphamapResolution);
    TRANSFER(m_BaseMapResolution);
    TRANSFER(m_ColorSpace);
    TRANSFER(m_MaterialRequiresMetallic);
    transfer.Transfer(m_MaterialRequiresSmoothness, "m_MaterialRequiresSmoothness", kAlignBytesFlag);
    transfer.Align();
}

struct DetailPatch
{
    DECLARE_SERIALIZE_NO_PPTR(DetailPatch)
    // An appended patch starts with an empty box; the read fills it.
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    bool dirty = false; // not stored: set while a layer write changes the patch
    dynamic_array<uint8_t> layerIndices = dynamic_array<uint8_t>(kMemTerrain);
    dynamic_array<uint8_t> numberOfObjects = dynamic_array<uint8_t>(kMemTerrain);
};

template<class TransferFunction>
void DetailPatch::Transfer(TransferFunction& transfer)
{
    TRANSFER(bounds);
    transfer.Transfer(layerIndices, "layerIndices", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(numberOfObjects, "numberOfObjects", kHideInEditorMask);
    transfer.Align();
}

struct DetailPrototype
{
    DECLARE_SERIALIZE(DetailPrototype)
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1, maxWidth = 2, minHeight = 1, maxHeight = 2;
    float noiseSpread = 10;
    float bendFactor = 1;
    ColorRGBAf healthyColor = ColorRGBAf(67 / 255.0f, 249 / 255.0f, 42 / 255.0f, 1);
    ColorRGBAf dryColor = ColorRGBAf(205 / 255.0f, 188 / 255.0f, 26 / 255.0f, 1);
    float lightmapFactor = 1;
    int32_t renderMode = 2;
    int32_t usePrototypeMesh = 0;

    // Not stored: one object's geometry, made by the detail database from the mesh or the
    // texture quad (coordinates already in the detail atlas); no vertices make no objects.
    dynamic_array<Vector3f> vertices = dynamic_array<Vector3f>(kMemTerrain);
    dynamic_array<Vector3f> normals = dynamic_array<Vector3f>(kMemTerrain);
    dynamic_array<Vector2f> uvs = dynamic_array<Vector2f>(kMemTerrain);
    dynamic_array<ColorRGBA32> colors = dynamic_array<ColorRGBA32>(kMemTerrain);
    dynamic_array<uint16_t> triangles = dynamic_array<uint16_t>(kMemTerrain);
};

template<class TransferFunction>
void DetailPrototype::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(prototype);
    TRANSFER(prototypeTexture);
    TRANSFER(minWidth);
    TRANSFER(maxWidth);
    TRANSFER(minHeight);
    TRANSFER(maxHeight);
    TRANSFER(noiseSpread);
    TRANSFER(bendFactor);
    TRANSFER(healthyColor);
    TRANSFER(dryColor);
    TRANSFER(lightmapFactor);
    TRANSFER(renderMode);
    TRANSFER(usePrototypeMesh);
    // Version 1 data had no mesh flag: a prototype that refers to an object is a mesh.
    if constexpr (TransferFunction::IsReading())
        if (transfer.IsOldVersion(1))
            usePrototypeMesh = Object::IDToPointer(prototype.GetInstanceID()) != nullptr ? 1 : 0;
}

// One tree: 40 bytes, the last four (the camera distance of the tree renderers) not stored.
struct TreeInstance
{
    DECLARE_SERIALIZE_NO_PPTR(TreeInstance)
    Vector3f position = Vector3f(0, 0, 0);
    float widthScale = 0;
    float heightScale = 0;
    float rotation = 0;
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 0);
    ColorRGBA32 lightmapColor = ColorRGBA32(0, 0, 0, 0);
    int32_t index = 0;
    float temporaryDistance = 0;
};
static_assert(sizeof(TreeInstance) == 40, "a tree instance is 40 bytes");

template<class TransferFunction>
void TreeInstance::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(position, "position", kFlowStyleFlag);
    TRANSFER(widthScale);
    TRANSFER(heightScale);
    TRANSFER(rotation);
    TRANSFER(color);
    TRANSFER(lightmapColor);
    TRANSFER(index);
}

struct TreePrototype
{
    DECLARE_SERIALIZE(TreePrototype)
    PPtr<GameObject> prefab;
    float bendFactor = 1;
};

template<class TransferFunction>
void TreePrototype::Transfer(TransferFunction& transfer)
{
    TRANSFER(prefab);
    TRANSFER(bendFactor);
}
