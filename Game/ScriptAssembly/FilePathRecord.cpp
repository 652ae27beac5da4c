#include "Game/ScriptAssembly/FilePathRecord.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::FilePathRecord, "Game.ScriptAssembly", SCRIPT_FIELD(hostFlagA),
               SCRIPT_FIELD(enabled), SCRIPT_FIELD(path), SCRIPT_FIELD(name), SCRIPT_FIELD(byteOrder),
               SCRIPT_FIELD(width), SCRIPT_FIELD(height), SCRIPT_FIELD(hostFlagB), SCRIPT_FIELD(loaded),
               SCRIPT_FIELD(inUse), SCRIPT_FIELD(data), SCRIPT_METHOD(FileExists), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void FilePathRecord::ctor()
{
    path = System::String::Empty();
    name = System::String::Empty();
}

bool FilePathRecord::FileExists()
{
    return System::IO::FileInfo::New(path)->get_Exists();
}
} // namespace Game::ScriptAssembly
