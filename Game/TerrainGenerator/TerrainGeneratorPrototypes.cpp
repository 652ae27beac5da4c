// The three prototype lists of a tile record (splat textures, tree prototypes, detail prototypes)
// moved between the record and its terrain: written as engine prototypes, shared over the grid,
// read back, compared into one sync flag per kind, copied and swapped entry by entry; and the
// colour map that can take the first splat slot. A terrain with a linked shading component also
// gets the splat textures in the three texture arrays of that component's texture set.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/GeneratorRequests.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/DetailPrototype.h"
#include "ScriptAPI/TreePrototype.h"
#include <optional>

#include "scriptrt/Reflection.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::DetailPrototype;
using QuellinEngine::SplatPrototype;
using QuellinEngine::TerrainData;
using QuellinEngine::TreePrototype;
using TextureArray = Array<Ref<Texture2D>>;

namespace
{
const Color kSettledColor = Color(0.5f, 1, 0.5f, 1);

void Settle(Ref<TerrainTile> tile)
{
    if (tile->displayColor.r < 1.5f)
        tile->displayColor = kSettledColor;
}

void Mark(Ref<TerrainTile> tile)
{
    if (tile->displayColor.r < 1.5f)
        tile->displayColor = tile->displayColor + Color(0.5f, 1, 0.5f, 0.5f);
}

bool HasTerrainData(Ref<TerrainTile> tile)
{
    return Live(tile->terrain) && Live(tile->terrain->get_terrainData());
}

// The linked component's texture set and its three array fields, looked up by name on the
// run-time types (a missing field raises the null-reference error, a wrong value the cast error).
struct LinkedArrays
{
    Ref<System::Object> set;
    Ref<System::Reflection::FieldInfo> fields[3];

    explicit LinkedArrays(Ref<QuellinEngine::Object> linked)
    {
        Ref<System::Reflection::FieldInfo> holder =
            linked->GetType()->GetField(Str(TerrainGenerator::kLinkedTextureSetField));
        set = holder->GetValue(linked);
        const char* names[3] = {TerrainGenerator::kLinkedMainTexturesField,
                                TerrainGenerator::kLinkedSecondTexturesField,
                                TerrainGenerator::kLinkedThirdTexturesField};
        Ref<System::Type> type = set->GetType();
        for (int32_t i = 0; i < 3; ++i)
            fields[i] = type->GetField(Str(names[i]));
    }

    Ref<TextureArray> Read(int32_t i) { return scriptrt::Cast<TextureArray>(fields[i]->GetValue(set)); }
    void Write(int32_t i, Ref<TextureArray> value) { fields[i]->SetValue(set, value); }
};

template<class T>
Ref<Array<Ref<T>>> ToArray(Ref<List<Ref<T>>> list)
{
    Ref<Array<Ref<T>>> out = Array<Ref<T>>::New(list->get_Count());
    for (int32_t i = 0; i < list->get_Count(); ++i)
        (*out)[i] = list->get_Item(i);
    return out;
}

bool SameObject(Ref<QuellinEngine::Object> a, Ref<QuellinEngine::Object> b)
{
    return QuellinEngine::Object::op_Equality(a, b);
}

template<class T>
void SwapEntries(Ref<List<Ref<T>>> list, int32_t i, int32_t j)
{
    if (j < 0 || j >= list->get_Count())
        return;
    Ref<T> a = list->get_Item(i);
    list->set_Item(i, list->get_Item(j));
    list->set_Item(j, a);
}

// The engine prototypes of a record's tree list: entries without a prefab are left out.
Ref<Array<Ref<TreePrototype>>> TreePrototypesOf(Ref<TerrainTile> tile)
{
    Ref<List<Ref<TreePrototype>>> prototypes = List<Ref<TreePrototype>>::New();
    for (int32_t i = 0; i < tile->treePrototypes->get_Count(); ++i)
    {
        Ref<TreePrototypeSettings> e = tile->treePrototypes->get_Item(i);
        if (!Live(e->prefab))
            continue;
        Ref<TreePrototype> p = TreePrototype::New();
        p->set_prefab(e->prefab);
        p->set_bendFactor(e->bendFactor);
        prototypes->Add(p);
    }
    return ToArray(prototypes);
}

// The engine prototypes of a record's detail list: entries with neither object nor texture are
// left out.
Ref<Array<Ref<DetailPrototype>>> DetailPrototypesOf(Ref<TerrainTile> tile)
{
    Ref<List<Ref<DetailPrototype>>> prototypes = List<Ref<DetailPrototype>>::New();
    for (int32_t i = 0; i < tile->detailPrototypes->get_Count(); ++i)
    {
        Ref<DetailPrototypeSettings> e = tile->detailPrototypes->get_Item(i);
        if (!Live(e->prototype) && !Live(e->prototypeTexture))
            continue;
        Ref<DetailPrototype> p = DetailPrototype::New();
        prototypes->Add(p);
        p->set_renderMode(QuellinEngine::DetailRenderMode(e->renderMode));
        if (e->usePrototypeMesh)
        {
            // A mesh prototype's sizes are a scale range around 1, stored one above the entry's.
            p->set_usePrototypeMesh(true);
            p->set_prototype(scriptrt::Cast<GameObject>(e->prototype));
            p->set_minWidth(-1);
            p->set_maxWidth(e->maxWidth + 1);
            p->set_minHeight(-1);
            p->set_maxHeight(e->maxHeight + 1);
        }
        else
        {
            p->set_prototypeTexture(e->prototypeTexture);
            p->set_minWidth(e->minWidth);
            p->set_maxWidth(e->maxWidth);
            p->set_minHeight(e->minHeight);
            p->set_maxHeight(e->maxHeight);
        }
        p->set_noiseSpread(e->noiseSpread);
        p->set_healthyColor(e->healthyColor);
        p->set_dryColor(e->dryColor);
        p->set_bendFactor(e->bendFactor);
    }
    return ToArray(prototypes);
}
} // namespace

// ---- Splat textures ----

void TerrainGenerator::ApplyGeneratorSplats(Ref<TerrainTile> tile)
{
    if (!Live(tile->terrain))
        return;
    const bool linked = Live(tile->linkedObject);
    std::optional<LinkedArrays> link;
    Ref<TextureArray> arrays[3];
    if (linked)
    {
        link.emplace(tile->linkedObject);
        for (Ref<TextureArray>& a : arrays)
            a = TextureArray::New(tile->splatTextures->get_Count());
    }
    Ref<Array<Ref<SplatTextureEntry>>> entries = settings->splatTextures;
    Ref<List<Ref<SplatPrototype>>> prototypes = List<Ref<SplatPrototype>>::New();
    for (int32_t i = 0; i < entries->get_Length(); ++i)
    {
        Ref<SplatPrototype> p = SplatPrototype::New();
        prototypes->Add(p);
        // The settings' list starts as empty places: an empty place is a slot without texture.
        Ref<SplatTextureEntry> e = (*entries)[i] ? (*entries)[i] : SplatTextureEntry::New();
        if (linked && Live(e->texture))
        {
            (*arrays[0])[i] = e->texture;
            (*arrays[1])[i] = nullptr;
            (*arrays[2])[i] = nullptr;
        }
        if (Live(e->texture))
        {
            p->set_texture(e->texture);
            p->set_tileSize(e->tileSize);
            p->set_tileOffset(e->tileOffset);
        }
    }
    tile->terrain->get_terrainData()->set_splatPrototypes(ToArray(prototypes));
    if (linked)
        for (int32_t i = 0; i < 3; ++i)
            link->Write(i, arrays[i]);
}

void TerrainGenerator::ApplyGeneratorSplatsToAllTiles(bool resetColor)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> r = terrainTiles->get_Item(i);
        ApplyGeneratorSplats(r);
        if (resetColor)
            Settle(r);
    }
}

void TerrainGenerator::ApplyTileSplats(Ref<TerrainTile> source, Ref<TerrainTile> target)
{
    if (!Live(source->terrain))
        return;
    const bool linked = Live(source->linkedObject);
    std::optional<LinkedArrays> link;
    Ref<TextureArray> arrays[3];
    if (linked)
    {
        link.emplace(source->linkedObject);
        for (Ref<TextureArray>& a : arrays)
            a = TextureArray::New(source->splatTextures->get_Count());
    }
    const bool colorMapFirst = settings->colorMapInFirstSplat;
    Ref<List<Ref<SplatPrototype>>> prototypes = List<Ref<SplatPrototype>>::New();
    for (int32_t i = 0; i < source->splatTextures->get_Count();)
    {
        Ref<SplatTextureEntry> e = source->splatTextures->get_Item(i);
        if (!Live(e->texture))
        {
            source->splatTextures->RemoveAt(i);
            continue;
        }
        Ref<SplatPrototype> p = SplatPrototype::New();
        prototypes->Add(p);
        // The first slot of a tile that shows its colour map there stays the target's own.
        Ref<SplatTextureEntry> from = (i == 0 && colorMapFirst) ? target->splatTextures->get_Item(0) : e;
        p->set_texture(from->texture);
        p->set_normalMap(from->normalMap);
        p->set_tileSize(from->tileSize);
        p->set_tileOffset(from->tileOffset);
        if (linked)
        {
            (*arrays[0])[i] = e->texture;
            (*arrays[1])[i] = e->secondTexture;
            (*arrays[2])[i] = e->thirdTexture;
        }
        ++i;
    }
    target->terrain->get_terrainData()->set_splatPrototypes(ToArray(prototypes));
    if (linked)
        for (int32_t i = 0; i < 3; ++i)
            link->Write(i, arrays[i]);
    if (ScriptLanguage::Dynamic::Equal(source, splatReferenceTile))
        CheckLayers(Str(GeneratorRequests::kApplyTileSplats), 0, true);
}

void TerrainGenerator::ApplySplatsToAllTiles(Ref<TerrainTile> source, bool fromSource, bool resetColor)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> r = terrainTiles->get_Item(i);
        if (!Live(r->terrain))
            continue;
        ApplyTileSplats(fromSource ? source : r, r);
        ReadTileSplats(r);
        if (resetColor)
            Settle(r);
    }
}

void TerrainGenerator::ReadTileSplats(Ref<TerrainTile> tile)
{
    if (!Live(tile->terrain))
        return;
    const bool linked = Live(tile->linkedObject);
    Ref<TextureArray> arrays[3];
    if (linked)
    {
        LinkedArrays link(tile->linkedObject);
        for (int32_t i = 0; i < 3; ++i)
            arrays[i] = link.Read(i);
    }
    Ref<Array<Ref<SplatPrototype>>> prototypes = tile->terrain->get_terrainData()->get_splatPrototypes();
    Ref<List<Ref<SplatTextureEntry>>> list = tile->splatTextures;
    for (int32_t i = 0; i < prototypes->get_Length(); ++i)
    {
        if (list->get_Count() <= i)
            list->Add(SplatTextureEntry::New());
        Ref<SplatTextureEntry> e = list->get_Item(i);
        Ref<SplatPrototype> p = (*prototypes)[i];
        e->tileSize = p->get_tileSize();
        e->tileOffset = p->get_tileOffset();
        if (!linked)
        {
            e->texture = p->get_texture();
            e->normalMap = p->get_normalMap();
        }
        else
        {
            e->texture = (*arrays[0])[i];
            e->secondTexture = (*arrays[1])[i];
            e->thirdTexture = (*arrays[2])[i];
        }
    }
    while (list->get_Count() > prototypes->get_Length())
        list->RemoveAt(list->get_Count() - 1);
}

void TerrainGenerator::CheckTileSplats(Ref<TerrainTile> tile)
{
    if (!HasTerrainData(tile))
        return;
    Ref<Array<Ref<SplatPrototype>>> prototypes = tile->terrain->get_terrainData()->get_splatPrototypes();
    Ref<List<Ref<SplatTextureEntry>>> list = tile->splatTextures;
    if (list->get_Count() != prototypes->get_Length())
    {
        tile->splatsSynced = false;
        return;
    }
    const bool linked = Live(tile->linkedObject);
    Ref<TextureArray> arrays[3];
    if (linked)
    {
        LinkedArrays link(tile->linkedObject);
        for (int32_t i = 0; i < 3; ++i)
            arrays[i] = link.Read(i);
    }
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<SplatTextureEntry> e = list->get_Item(i);
        Ref<SplatPrototype> p = (*prototypes)[i];
        const bool differs =
            linked ? (!SameObject(e->texture, (*arrays[0])[i]) || !SameObject(e->secondTexture, (*arrays[1])[i]) ||
                      !SameObject(e->thirdTexture, (*arrays[2])[i]))
                   : (!SameObject(e->texture, p->get_texture()) || !SameObject(e->normalMap, p->get_normalMap()) ||
                      e->tileOffset != p->get_tileOffset());
        if (differs)
        {
            tile->splatsSynced = false;
            return;
        }
    }
    tile->splatsSynced = true;
}

void TerrainGenerator::CheckTileSplatsOf(Ref<TerrainTile> tile)
{
    CheckTileSplats(tile);
}

void TerrainGenerator::CheckGeneratorSplats(Ref<TerrainTile> tile)
{
    if (!HasTerrainData(tile))
        return;
    Ref<Array<Ref<SplatPrototype>>> prototypes = tile->terrain->get_terrainData()->get_splatPrototypes();
    Ref<Array<Ref<SplatTextureEntry>>> entries = settings->splatTextures;
    if (entries->get_Length() != prototypes->get_Length())
    {
        tile->splatsSynced = false;
        return;
    }
    const bool linked = Live(tile->linkedObject);
    Ref<TextureArray> mainTextures;
    if (linked)
        mainTextures = LinkedArrays(tile->linkedObject).Read(0);
    for (int32_t i = 0; i < entries->get_Length(); ++i)
    {
        Ref<SplatTextureEntry> e = (*entries)[i] ? (*entries)[i] : SplatTextureEntry::New();
        Ref<SplatPrototype> p = (*prototypes)[i];
        const bool differs = linked
                                 ? !SameObject(e->texture, (*mainTextures)[i])
                                 : (!SameObject(e->texture, p->get_texture()) || e->tileOffset != p->get_tileOffset());
        if (differs)
        {
            tile->splatsSynced = false;
            return;
        }
    }
    tile->splatsSynced = true;
}

void TerrainGenerator::ReadAndCheckAllTileSplats()
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        ReadTileSplats(terrainTiles->get_Item(i));
        CheckTileSplats(terrainTiles->get_Item(i));
    }
}

void TerrainGenerator::CheckAllTileSplats()
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
        CheckTileSplatsOf(terrainTiles->get_Item(i));
}

void TerrainGenerator::CheckAllTileSplatsDirect()
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
        CheckTileSplats(terrainTiles->get_Item(i));
}

void TerrainGenerator::CheckAllGeneratorSplats()
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
        CheckGeneratorSplats(terrainTiles->get_Item(i));
}

void TerrainGenerator::CopySplatEntry(Ref<SplatTextureEntry> from, Ref<SplatTextureEntry> to)
{
    to->texture = from->texture;
    to->extraOffset = from->extraOffset;
    to->tileOffset = from->tileOffset;
    to->secondTexture = from->secondTexture;
    to->extraSize = from->extraSize;
    to->thirdTexture = from->thirdTexture;
}

void TerrainGenerator::CopySplatEntries(Ref<TerrainTile> fromTile, Ref<TerrainTile> toTile)
{
    for (int32_t i = 0; i < fromTile->splatTextures->get_Count(); ++i)
    {
        if (toTile->splatTextures->get_Count() < fromTile->splatTextures->get_Count())
            toTile->splatTextures->Add(SplatTextureEntry::New());
        CopySplatEntry(fromTile->splatTextures->get_Item(i), toTile->splatTextures->get_Item(i));
    }
}

void TerrainGenerator::SwapSplatEntries(Ref<TerrainTile> tile, int32_t i, int32_t j)
{
    SwapEntries(tile->splatTextures, i, j);
}

void TerrainGenerator::SetColorMapLayer(bool enabled, bool insertSlot)
{
    if (!enabled)
    {
        for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
        {
            Ref<TerrainTile> r = terrainTiles->get_Item(i);
            if (r->splatTextures->get_Count() < 1)
                continue;
            r->colorMapEntry->texture = r->splatTextures->get_Item(0)->texture;
            r->RemoveSplatTexture(0);
            ApplyTileSplats(r, r);
        }
        ShiftSplatIndices(false);
        return;
    }
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> r = terrainTiles->get_Item(i);
        if (insertSlot)
            r->InsertSplatTexture(0);
        const float w = Live(r->terrain) ? r->terrain->get_terrainData()->get_size().x : r->size.x;
        if (r->splatTextures->get_Count() == 0)
            continue;
        Ref<SplatTextureEntry> first = r->splatTextures->get_Item(0);
        if (insertSlot)
            first->texture = r->colorMapEntry->texture;
        // The colour map covers the whole terrain once.
        r->colorMapEntry->tileSize = Vector2(w, w);
        first->tileSize = r->colorMapEntry->tileSize;
        first->tileOffset = r->colorMapEntry->tileOffset;
        if (Live(first->texture))
            ApplyTileSplats(r, r);
    }
    ShiftSplatIndices(true);
}

void TerrainGenerator::ShiftSplatIndices(bool up)
{
    for (int32_t g = 0; g < layerGroups->get_Count(); ++g)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(g)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
        {
            Ref<GeneratorLayer> layer = layers->get_Item(l);
            if (layer->kind != 2)
                continue;
            Ref<SplatOutput> output = layer->splatOutput;
            Ref<List<int32_t>> indices = output->prototypeIndices;
            for (int32_t k = 0; k < indices->get_Count(); ++k)
            {
                const int32_t v = indices->get_Item(k);
                if (v != 0)
                    indices->set_Item(k, up ? v + 1 : v - 1);
                else if (up)
                {
                    indices->set_Item(k, 1);
                    output->choice->enabled->set_Item(k, true);
                }
                else
                    output->choice->enabled->set_Item(k, false);
            }
        }
    }
}

void TerrainGenerator::ResetLinkedObjects(bool keep)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> r = terrainTiles->get_Item(i);
        if (!Live(r->terrain))
            continue;
        if (keep)
            RefreshLinkedObject(r);
        else
            r->linkedObject = nullptr;
    }
}

void TerrainGenerator::RefreshLinkedObject(Ref<TerrainTile>)
{
    // The linked component refreshes itself from the arrays it holds; the generator has nothing
    // more to hand it.
}

// ---- Tree prototypes ----

void TerrainGenerator::ApplyTreePrototypes(Ref<TerrainTile> tile)
{
    // A record without a terrain (a template) has nowhere to put them.
    if (HasTerrainData(tile))
        tile->terrain->get_terrainData()->set_treePrototypes(TreePrototypesOf(tile));
}

void TerrainGenerator::ShareTreePrototypes(Ref<TerrainTile> source)
{
    ApplyTreePrototypes(source);
    Ref<Array<Ref<TreePrototype>>> shared =
        HasTerrainData(source) ? source->terrain->get_terrainData()->get_treePrototypes() : TreePrototypesOf(source);
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> r = terrainTiles->get_Item(i);
        if (!Live(r->terrain))
            continue;
        r->terrain->get_terrainData()->set_treePrototypes(shared);
        ReadTreePrototypes(r);
        r->displayColor = kSettledColor;
        CheckTreePrototypes(r);
    }
}

void TerrainGenerator::ReadTreePrototypes(Ref<TerrainTile> tile)
{
    tile->treePrototypes->Clear();
    Ref<Array<Ref<TreePrototype>>> prototypes = tile->terrain->get_terrainData()->get_treePrototypes();
    for (int32_t i = 0; i < prototypes->get_Length(); ++i)
    {
        Ref<TreePrototypeSettings> e = TreePrototypeSettings::New();
        e->prefab = (*prototypes)[i]->get_prefab();
        e->bendFactor = (*prototypes)[i]->get_bendFactor();
        tile->treePrototypes->Add(e);
    }
}

void TerrainGenerator::CheckTreePrototypes(Ref<TerrainTile> tile)
{
    if (!HasTerrainData(tile))
        return;
    Ref<Array<Ref<TreePrototype>>> prototypes = tile->terrain->get_terrainData()->get_treePrototypes();
    Ref<List<Ref<TreePrototypeSettings>>> list = tile->treePrototypes;
    bool synced = list->get_Count() == prototypes->get_Length();
    for (int32_t i = 0; synced && i < list->get_Count(); ++i)
    {
        Ref<TreePrototypeSettings> e = list->get_Item(i);
        Ref<TreePrototype> p = (*prototypes)[i];
        synced = SameObject(e->prefab, p->get_prefab()) && e->bendFactor == p->get_bendFactor();
    }
    tile->treesSynced = synced;
}

void TerrainGenerator::ReadAndCheckAllTreePrototypes()
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        ReadTreePrototypes(terrainTiles->get_Item(i));
        CheckTreePrototypes(terrainTiles->get_Item(i));
    }
}

void TerrainGenerator::CopyTreeEntry(Ref<TreePrototypeSettings> from, Ref<TreePrototypeSettings> to)
{
    to->prefab = from->prefab;
    to->bendFactor = from->bendFactor;
}

void TerrainGenerator::CopyTreeEntries(Ref<TerrainTile> fromTile, Ref<TerrainTile> toTile)
{
    for (int32_t i = 0; i < fromTile->treePrototypes->get_Count(); ++i)
    {
        if (toTile->treePrototypes->get_Count() < fromTile->treePrototypes->get_Count())
            toTile->treePrototypes->Add(TreePrototypeSettings::New());
        CopyTreeEntry(fromTile->treePrototypes->get_Item(i), toTile->treePrototypes->get_Item(i));
    }
}

void TerrainGenerator::SwapTreeEntries(Ref<TerrainTile> tile, int32_t i, int32_t j)
{
    SwapEntries(tile->treePrototypes, i, j);
}

void TerrainGenerator::CopyTreeBendFactor(Ref<TerrainTile> tile, int32_t index)
{
    const float bend = tile->treePrototypes->get_Item(index)->bendFactor;
    for (int32_t i = 0; i < tile->treePrototypes->get_Count(); ++i)
        tile->treePrototypes->get_Item(i)->bendFactor = bend;
    Mark(tile);
}

void TerrainGenerator::ShareTreeBendFactor(Ref<TerrainTile> source, int32_t index)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> r = terrainTiles->get_Item(i);
        for (int32_t j = 0; j < source->treePrototypes->get_Count() && j < r->treePrototypes->get_Count(); ++j)
            r->treePrototypes->get_Item(j)->bendFactor = source->treePrototypes->get_Item(index)->bendFactor;
        CheckTreePrototypes(r);
        Mark(r);
    }
}

// ---- Detail prototypes ----

void TerrainGenerator::ApplyDetailPrototypes(Ref<TerrainTile> tile)
{
    if (HasTerrainData(tile))
        tile->terrain->get_terrainData()->set_detailPrototypes(DetailPrototypesOf(tile));
    tile->detailScale = 1.0f;
}

void TerrainGenerator::ShareDetailPrototypes(Ref<TerrainTile> source)
{
    ApplyDetailPrototypes(source);
    Ref<Array<Ref<DetailPrototype>>> shared = HasTerrainData(source)
                                                  ? source->terrain->get_terrainData()->get_detailPrototypes()
                                                  : DetailPrototypesOf(source);
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> r = terrainTiles->get_Item(i);
        if (!Live(r->terrain))
            continue;
        r->terrain->get_terrainData()->set_detailPrototypes(shared);
        ReadDetailPrototypes(r);
        r->displayColor = kSettledColor;
        CheckDetailPrototypes(r);
    }
}

void TerrainGenerator::ReadDetailPrototypes(Ref<TerrainTile> tile)
{
    Ref<Array<Ref<DetailPrototype>>> prototypes = tile->terrain->get_terrainData()->get_detailPrototypes();
    Ref<List<Ref<DetailPrototypeSettings>>> list = tile->detailPrototypes;
    for (int32_t i = 0; i < prototypes->get_Length(); ++i)
    {
        if (list->get_Count() < prototypes->get_Length())
            list->Add(DetailPrototypeSettings::New());
        else if (list->get_Count() > prototypes->get_Length())
            list->RemoveAt(i);
        Ref<DetailPrototypeSettings> e = list->get_Item(i);
        Ref<DetailPrototype> p = (*prototypes)[i];
        if (e->usePrototypeMesh)
        {
            e->prototype = p->get_prototype();
            e->minWidth = p->get_minWidth();
            e->maxWidth = p->get_maxWidth() - 1;
            e->minHeight = p->get_minHeight();
            e->maxHeight = p->get_maxHeight() - 1;
        }
        else
        {
            e->prototypeTexture = p->get_prototypeTexture();
            e->minWidth = p->get_minWidth();
            e->maxWidth = p->get_maxWidth();
            e->minHeight = p->get_minHeight();
            e->maxHeight = p->get_maxHeight();
        }
        e->noiseSpread = p->get_noiseSpread();
        e->healthyColor = p->get_healthyColor();
        e->dryColor = p->get_dryColor();
        e->renderMode = int32_t(p->get_renderMode());
        e->bendFactor = p->get_bendFactor();
    }
    if (prototypes->get_Length() == 0)
        list->Clear();
}

void TerrainGenerator::CheckDetailPrototypes(Ref<TerrainTile> tile)
{
    if (!HasTerrainData(tile))
        return;
    Ref<Array<Ref<DetailPrototype>>> prototypes = tile->terrain->get_terrainData()->get_detailPrototypes();
    Ref<List<Ref<DetailPrototypeSettings>>> list = tile->detailPrototypes;
    bool synced = list->get_Count() == prototypes->get_Length();
    for (int32_t i = 0; synced && i < list->get_Count(); ++i)
    {
        Ref<DetailPrototypeSettings> e = list->get_Item(i);
        Ref<DetailPrototype> p = (*prototypes)[i];
        if (e->usePrototypeMesh)
            synced = SameObject(e->prototype, p->get_prototype()) && e->maxWidth == p->get_maxWidth() - 1 &&
                     e->maxHeight == p->get_maxHeight() - 1;
        else
            synced = SameObject(e->prototypeTexture, p->get_prototypeTexture()) && e->minWidth == p->get_minWidth() &&
                     e->maxWidth == p->get_maxWidth() && e->minHeight == p->get_minHeight() &&
                     e->maxHeight == p->get_maxHeight();
        synced = synced && e->noiseSpread == p->get_noiseSpread() && !(e->healthyColor != p->get_healthyColor()) &&
                 !(e->dryColor != p->get_dryColor()) && e->renderMode == int32_t(p->get_renderMode()) &&
                 e->bendFactor == p->get_bendFactor();
    }
    tile->detailsSynced = synced;
}

void TerrainGenerator::ReadAndCheckAllDetailPrototypes()
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        ReadDetailPrototypes(terrainTiles->get_Item(i));
        CheckDetailPrototypes(terrainTiles->get_Item(i));
    }
}

void TerrainGenerator::CopyDetailEntry(Ref<DetailPrototypeSettings> from, Ref<DetailPrototypeSettings> to)
{
    to->prototype = from->prototype;
    to->prototypeTexture = from->prototypeTexture;
    to->minWidth = from->minWidth;
    to->maxWidth = from->maxWidth;
    to->minHeight = from->minHeight;
    to->maxHeight = from->maxHeight;
    to->noiseSpread = from->noiseSpread;
    to->bendFactor = from->bendFactor;
    to->healthyColor = from->healthyColor;
    to->dryColor = from->dryColor;
    to->renderMode = from->renderMode;
}

void TerrainGenerator::CopyDetailEntries(Ref<TerrainTile> fromTile, Ref<TerrainTile> toTile)
{
    for (int32_t i = 0; i < fromTile->detailPrototypes->get_Count(); ++i)
    {
        if (toTile->detailPrototypes->get_Count() < fromTile->detailPrototypes->get_Count())
            toTile->detailPrototypes->Add(DetailPrototypeSettings::New());
        CopyDetailEntry(fromTile->detailPrototypes->get_Item(i), toTile->detailPrototypes->get_Item(i));
    }
}

void TerrainGenerator::SwapDetailEntries(Ref<TerrainTile> tile, int32_t i, int32_t j)
{
    SwapEntries(tile->detailPrototypes, i, j);
}

void TerrainGenerator::ScaleDetailSizes(Ref<TerrainTile> tile)
{
    Ref<Array<Ref<DetailPrototype>>> prototypes = tile->terrain->get_terrainData()->get_detailPrototypes();
    if (prototypes->get_Length() < tile->detailPrototypes->get_Count())
        return;
    const float scale = tile->detailScale;
    for (int32_t i = 0; i < tile->detailPrototypes->get_Count(); ++i)
    {
        Ref<DetailPrototypeSettings> e = tile->detailPrototypes->get_Item(i);
        Ref<DetailPrototype> p = (*prototypes)[i];
        e->minWidth = p->get_minWidth() * scale;
        e->maxWidth = p->get_maxWidth() * scale;
        e->minHeight = p->get_minHeight() * scale;
        e->maxHeight = p->get_maxHeight() * scale;
    }
}
} // namespace Game::ScriptAssembly
