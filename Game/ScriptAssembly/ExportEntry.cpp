#include "Game/ScriptAssembly/ExportEntry.h"

#include <string>

#include "Game/ScriptAssembly/FoldoutState.h"
#include "Game/ScriptAssembly/TileCoord.h"
#include "Game/ScriptAssembly/TileFileName.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::ExportEntry, "Game.ScriptAssembly", SCRIPT_FIELD(items), SCRIPT_FIELD(number),
               SCRIPT_FIELD(fromTile), SCRIPT_FIELD(toTile), SCRIPT_FIELD(enabled), SCRIPT_FIELD(offset),
               SCRIPT_FIELD(exportHeights), SCRIPT_FIELD(exportColors), SCRIPT_FIELD(exportObjects),
               SCRIPT_FIELD(caption), SCRIPT_FIELD(name), SCRIPT_FIELD(foldout), SCRIPT_FIELD(visible),
               SCRIPT_FIELD(overwrite), SCRIPT_FIELD(createFolder), SCRIPT_FIELD(writeRaw), SCRIPT_FIELD(writeImage),
               SCRIPT_FIELD(fileNameA), SCRIPT_FIELD(fileNameB), SCRIPT_FIELD(folder), SCRIPT_FIELD(textA),
               SCRIPT_FIELD(textB), SCRIPT_METHOD(ClearItems), SCRIPT_METHOD(KeepFirstItem),
               SCRIPT_METHOD(UpdateCaption), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void ExportEntry::ctor()
{
    items = List<Ref<System::Object>>::New();
    fromTile = TileCoord::New();
    toTile = TileCoord::New();
    name = System::String::Empty();
    foldout = FoldoutState::New();
    fileNameA = TileFileName::New();
    fileNameB = TileFileName::New();
    folder = System::String::Empty();
    textA = "Heights"_s;
    textB = "Colours"_s;
    UpdateCaption();
}

void ExportEntry::ClearItems()
{
    items->Clear();
    UpdateCaption();
}

void ExportEntry::KeepFirstItem()
{
    const int32_t removals = items->get_Count() - 1;
    for (int32_t i = 0; i < removals; ++i)
        items->RemoveAt(1);
    UpdateCaption();
}

void ExportEntry::UpdateCaption()
{
    const int32_t count = items->get_Count();
    Text base = name->get_Length() != 0 ? name : (count > 1 ? "Export items"_s : "Export item"_s);
    caption = System::String::Concat(base, " ("_s, System::String::FromUTF8(std::to_string(count)), ")"_s);
}
} // namespace Game::ScriptAssembly
