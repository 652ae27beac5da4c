#pragma once
// ExportEntryList: a numbered list of export entries, created with one entry.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ExportEntry;

class ExportEntryList : public System::Object
{
    SCRIPT_CLASS(ExportEntryList, System::Object);

public:
    bool visible = true;
    bool expanded = true;
    Text caption;
    Ref<List<Ref<ExportEntry>>> entries;

    void ctor();
    void InsertEntry(int32_t i);
    void RemoveEntry(int32_t i);
    void Renumber();
    void UpdateCaption();
};
} // namespace Game::ScriptAssembly
