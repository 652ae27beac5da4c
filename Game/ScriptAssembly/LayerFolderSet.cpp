#include "Game/ScriptAssembly/LayerFolderSet.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::LayerFolderSet, "Game.ScriptAssembly", SCRIPT_FIELD(folders), SCRIPT_FIELD(names),
               SCRIPT_FIELD(selected), SCRIPT_FIELD(foundPosition), SCRIPT_FIELD(foundFolder), SCRIPT_METHOD(AddFolder),
               SCRIPT_METHOD(RemoveFolder), SCRIPT_METHOD(InsertLayerIndex), SCRIPT_METHOD(RemoveLayerIndex),
               SCRIPT_METHOD(ShiftIndices), SCRIPT_METHOD(FindLayer), SCRIPT_METHOD(BuildNames), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void LayerFolderSet::ctor()
{
    folders = List<Ref<GroupEntry>>::New();
    folders->Add(GroupEntry::New());
    BuildNames();
}

void LayerFolderSet::AddFolder(int32_t index)
{
    folders->Insert(index, GroupEntry::New());
}

void LayerFolderSet::RemoveFolder(int32_t index)
{
    if (folders->get_Count() < 2)
        return;
    folders->RemoveAt(index);
    BuildNames();
    if (selected >= names->get_Length())
        selected = names->get_Length() - 1;
}

void LayerFolderSet::InsertLayerIndex(int32_t layer, int32_t position, int32_t folder)
{
    ShiftIndices(layer, 1);
    folders->get_Item(folder)->indices->Insert(position, layer);
}

void LayerFolderSet::RemoveLayerIndex(int32_t layer, int32_t position, int32_t folder)
{
    ShiftIndices(layer, -1);
    folders->get_Item(folder)->indices->RemoveAt(position);
}

void LayerFolderSet::ShiftIndices(int32_t threshold, int32_t delta)
{
    for (int32_t f = 0; f < folders->get_Count(); ++f)
    {
        Ref<List<int32_t>> indices = folders->get_Item(f)->indices;
        for (int32_t i = 0; i < indices->get_Count(); ++i)
            if (indices->get_Item(i) >= threshold)
                indices->set_Item(i, indices->get_Item(i) + delta);
    }
}

void LayerFolderSet::FindLayer(int32_t layer)
{
    for (int32_t f = 0; f < folders->get_Count(); ++f)
    {
        Ref<List<int32_t>> indices = folders->get_Item(f)->indices;
        for (int32_t i = 0; i < indices->get_Count(); ++i)
            if (indices->get_Item(i) == layer)
            {
                foundPosition = i;
                foundFolder = f;
                return;
            }
    }
    foundPosition = -1;
    foundFolder = -1;
}

void LayerFolderSet::BuildNames()
{
    names = Array<Text>::New(folders->get_Count());
    for (int32_t f = 0; f < folders->get_Count(); ++f)
        (*names)[f] = folders->get_Item(f)->name;
}
} // namespace Game::ScriptAssembly
