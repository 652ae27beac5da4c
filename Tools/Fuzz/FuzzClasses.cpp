#include "Tools/Fuzz/FuzzClasses.h"

#include <cstdarg>

#include "Runtime/Assets/Loading/PreloadData.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS(FuzzNamedObject, 360, "")

namespace
{
bool Quiet(LogType, const char*, va_list)
{
    return false;
}
}

void StartFuzzedReaders()
{
    static const bool started = [] {
        // Start the manager as the player does: the readers' labels then reach the default
        // allocators (system-heap blocks the sanitizer sees one by one), not the fallback pools.
        SetPrintfRedirect(&Quiet);
        EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
        options.memoryManager = true;
        options.persistentManager = true; // with the built-in conversions of stored fields
        options.classRegistrations = {&RegisterClass_EditorExtension,   &RegisterClass_NamedObject,
                                      &RegisterClass_FuzzNamedObject,   &RegisterClass_GameManager,
                                      &RegisterClass_GlobalGameManager, &RegisterClass_PreloadData,
                                      &RegisterClass_ResourceManager};
        const bool ok = StartEngine(options);
        RegisterAllowNameConversion("Target", "m_Label", "m_Name");
        return ok;
    }();
    (void)started;
}

const RTTI* FuzzReadType(int32_t classID)
{
    if (classID == 150)
        return TypeOf<PreloadData>();
    if (classID == 147)
        return TypeOf<ResourceManager>();
    return TypeOf<FuzzNamedObject>();
}
