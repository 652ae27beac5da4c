#pragma once
// ExportEntry: one entry of an export list: its items, number, tile range, offset, output names and
// folder; its caption counts the items.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ExportEntry : public System::Object
{
    SCRIPT_CLASS(ExportEntry, System::Object);

public:
    Ref<List<Ref<System::Object>>> items;
    int32_t number = 0;
    Ref<TileCoord> fromTile;
    Ref<TileCoord> toTile;
    bool enabled = true;
    Vector3 offset = Vector3(0, 0, 0);
    bool exportHeights = true;
    bool exportColors = true;
    bool exportObjects = true;
    Text caption;
    Text name;
    Ref<FoldoutState> foldout;
    bool visible = true;
    bool overwrite = true;
    bool createFolder = true;
    bool writeRaw = true;
    bool writeImage = true;
    Ref<TileFileName> fileNameA;
    Ref<TileFileName> fileNameB;
    Text folder;
    Text textA;
    Text textB;

    void ctor();
    void ClearItems();
    void KeepFirstItem();
    void UpdateCaption();
};
} // namespace Game::ScriptAssembly
