#pragma once
// FilePathRecord: a file the generator reads (a raw height image shared through its resources) or
// writes, with its sample layout and, once loaded, its bytes.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class FilePathRecord : public System::Object
{
    SCRIPT_CLASS(FilePathRecord, System::Object);

public:
    bool hostFlagA = false;
    bool enabled = true;
    Text path;
    Text name;
    int32_t byteOrder = 0;
    float width = 0.0f;
    float height = 0.0f;
    bool hostFlagB = true;
    bool loaded = false;
    bool inUse = true;
    Ref<Array<uint8_t>> data;

    void ctor();
    // True when a file (not a folder) exists at `path`.
    bool FileExists();
};
} // namespace Game::ScriptAssembly
