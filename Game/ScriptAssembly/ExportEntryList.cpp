#include "Game/ScriptAssembly/ExportEntryList.h"

#include "Game/ScriptAssembly/ExportEntry.h"
#include "ScriptAPI/Application.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::ExportEntryList, "Game.ScriptAssembly", SCRIPT_FIELD(visible),
               SCRIPT_FIELD(expanded), SCRIPT_FIELD(caption), SCRIPT_FIELD(entries), SCRIPT_METHOD(InsertEntry),
               SCRIPT_METHOD(RemoveEntry), SCRIPT_METHOD(Renumber), SCRIPT_METHOD(UpdateCaption), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void ExportEntryList::ctor()
{
    caption = "Export"_s;
    entries = List<Ref<ExportEntry>>::New();
    entries->Add(ExportEntry::New());
}

void ExportEntryList::InsertEntry(int32_t i)
{
    Ref<ExportEntry> entry = ExportEntry::New();
    entries->Insert(i, entry);
    Renumber();
    UpdateCaption();
    entry->UpdateCaption();
    entry->folder = QuellinEngine::Application::get_dataPath();
}

void ExportEntryList::RemoveEntry(int32_t i)
{
    entries->RemoveAt(i);
    Renumber();
    UpdateCaption();
}

void ExportEntryList::Renumber()
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        entries->get_Item(i)->number = i;
}

void ExportEntryList::UpdateCaption()
{
    caption = entries->get_Count() < 2 ? "Export"_s : "Exports"_s;
}
} // namespace Game::ScriptAssembly
