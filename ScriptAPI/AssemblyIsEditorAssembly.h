#pragma once
// [AssemblyIsEditorAssembly]: marks an assembly as the editor's. The player only needs the class
// to exist, as the engine looks for it by name; it has no fields and no behaviour.
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class AssemblyIsEditorAssembly : public System::Attribute
{
    SCRIPT_CLASS(AssemblyIsEditorAssembly, System::Attribute);
};
} // namespace QuellinEngine
