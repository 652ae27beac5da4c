#include "Game/ScriptAssembly/LayerGroup.h"

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include <cmath>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/IO.h"
#include "scriptrt/Reflect.h"
#include "Kits/Packages/ScriptLanguage/Dynamic.h"
#include "ScriptAPI/Renderer.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/Streams.h"

SCRIPT_REFLECT(Game::ScriptAssembly::LayerGroup, "Game.ScriptAssembly", SCRIPT_FIELD(showLayers),
               SCRIPT_FIELD(showFolders), SCRIPT_FIELD(foldout), SCRIPT_FIELD(flagA), SCRIPT_FIELD(flagB),
               SCRIPT_FIELD(allSecondFlag), SCRIPT_FIELD(allActive), SCRIPT_FIELD(number), SCRIPT_FIELD(depth),
               SCRIPT_FIELD(layers), SCRIPT_FIELD(folders), SCRIPT_FIELD(caption), SCRIPT_FIELD(heightsEnabled),
               SCRIPT_FIELD(colorMapEnabled), SCRIPT_FIELD(splatEnabled), SCRIPT_FIELD(treesEnabled),
               SCRIPT_FIELD(grassEnabled), SCRIPT_FIELD(objectsEnabled), SCRIPT_FIELD(scanX), SCRIPT_FIELD(startRow),
               SCRIPT_FIELD(row), SCRIPT_FIELD(tileCounter), SCRIPT_FIELD(resumeOffset), SCRIPT_FIELD(area),
               SCRIPT_FIELD(boxes), SCRIPT_FIELD(usedMark), SCRIPT_FIELD(reachedMark), SCRIPT_FIELD(foundMark),
               SCRIPT_METHOD_SIG(ctor, void(int32_t, int32_t)), SCRIPT_METHOD(UpdateCaption), SCRIPT_METHOD(ResetLayer),
               SCRIPT_METHOD(SetFolderLayersActive), SCRIPT_METHOD(SetFolderLayersSecondFlag),
               SCRIPT_METHOD(SetAllLayersActive), SCRIPT_METHOD(SetAllLayersSecondFlag), SCRIPT_METHOD(SwapLayers),
               SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void LayerGroup::ctor(int32_t layerCount, int32_t number_)
{
    foldout = FoldoutState::New();
    layers = List<Ref<GeneratorLayer>>::New();
    folders = LayerFolderSet::New();
    caption = "Layer group"_s;
    area = TerrainArea::New();
    boxes = List<Ref<PlacementBox>>::New();
    number = number_;
    for (int32_t i = 0; i < layerCount; ++i)
    {
        layers->Add(GeneratorLayer::New());
        layers->get_Item(0)->kind = 2;
        folders->InsertLayerIndex(i, i, 0);
    }
}

namespace
{
bool KindSelected(int32_t kind, bool heights, bool colorMap, bool splat, bool trees, bool grass, bool objects)
{
    switch (kind)
    {
        case 0: return heights;
        case 1: return colorMap;
        case 2: return splat;
        case 3: return trees;
        case 4: return grass;
        case 5: return objects;
        default: return false;
    }
}

void Highlight(Ref<GeneratorLayer> layer)
{
    if (layer->displayColor.r < 1.5f)
        layer->displayColor = layer->displayColor + Color(1, 1, 1, 1);
}
} // namespace

void LayerGroup::UpdateCaption()
{
    caption = System::String::Concat(
        System::String::Concat("Group "_s, System::String::FromUTF8(std::to_string(number)), " ("_s),
        System::String::FromUTF8(std::to_string(layers->get_Count())), " layers)"_s);
}

void LayerGroup::ResetLayer(int32_t i)
{
    layers->set_Item(i, GeneratorLayer::New());
}

void LayerGroup::SetFolderLayersActive(int32_t folder, bool toggle, bool heights, bool colorMap, bool splat, bool trees,
                                       bool grass, bool objects)
{
    Ref<GroupEntry> entry = folders->folders->get_Item(folder);
    for (int32_t i = 0; i < entry->indices->get_Count(); ++i)
    {
        Ref<GeneratorLayer> layer = layers->get_Item(entry->indices->get_Item(i));
        if (KindSelected(layer->kind, heights, colorMap, splat, trees, grass, objects))
            layer->active = toggle ? !layer->active : entry->visible;
    }
}

void LayerGroup::SetFolderLayersSecondFlag(int32_t folder, bool toggle, bool heights, bool colorMap, bool splat,
                                           bool trees, bool grass, bool objects)
{
    Ref<GroupEntry> entry = folders->folders->get_Item(folder);
    for (int32_t i = 0; i < entry->indices->get_Count(); ++i)
    {
        Ref<GeneratorLayer> layer = layers->get_Item(entry->indices->get_Item(i));
        if (KindSelected(layer->kind, heights, colorMap, splat, trees, grass, objects))
            layer->seeded = toggle ? !layer->seeded : entry->active;
    }
}

void LayerGroup::SetAllLayersActive(bool toggle)
{
    for (int32_t i = 0; i < layers->get_Count(); ++i)
    {
        Ref<GeneratorLayer> layer = layers->get_Item(i);
        layer->active = toggle ? !layer->active : allActive;
    }
}

void LayerGroup::SetAllLayersSecondFlag(bool toggle)
{
    for (int32_t i = 0; i < layers->get_Count(); ++i)
    {
        Ref<GeneratorLayer> layer = layers->get_Item(i);
        layer->seeded = toggle ? !layer->seeded : allSecondFlag;
    }
}

void LayerGroup::SwapLayers(int32_t a, int32_t b)
{
    Ref<GeneratorLayer> first = layers->get_Item(a);
    layers->set_Item(a, layers->get_Item(b));
    layers->set_Item(b, first);
    Highlight(layers->get_Item(a));
    Highlight(layers->get_Item(b));
}
} // namespace Game::ScriptAssembly
