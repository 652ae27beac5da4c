#include "Tools/Fuzz/FuzzClasses.h"

#include <cstdarg>

#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Assets/Loading/PreloadData.h"
#include "Runtime/Assets/Loading/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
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

// Old build settings must not end the fuzzer.
void KeepRunning(int)
{
}

void RegisterFuzzedRecordClasses()
{
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_PlayerSettings();
    RegisterClass_BuildSettings();
    RegisterClass_AssetBundle();
    RegisterClass_RuntimeInitializeOnLoadManager();
    RegisterClass_GraphicsSettings();
    RegisterClass_QualitySettings();
    RegisterClass_PreloadData();
    RegisterClass_ResourceManager();
}

// The records read as their own classes; every other stored object is read as a named object.
bool IsFuzzedRecord(const RTTI* type)
{
    return type == TypeOf<PlayerSettings>() || type == TypeOf<BuildSettings>() || type == TypeOf<AssetBundle>() ||
           type == TypeOf<RuntimeInitializeOnLoadManager>() || type == TypeOf<GraphicsSettings>() ||
           type == TypeOf<QualitySettings>() || type == TypeOf<PreloadData>() || type == TypeOf<ResourceManager>();
}
}

void StartFuzzedReaders(std::initializer_list<EngineClassRegistrationFunction*> extraClasses)
{
    static const bool started = [extraClasses] {
        // Start the manager as the player does: the readers' labels then reach the default
        // allocators (system-heap blocks the sanitizer sees one by one), not the fallback pools.
        SetPrintfRedirect(&Quiet);
        EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
        options.memoryManager = true;
        options.persistentManager = true; // with the built-in conversions of stored fields
        options.classRegistrations = {&RegisterClass_EditorExtension, &RegisterClass_NamedObject,
                                      &RegisterClass_FuzzNamedObject, &RegisterFuzzedRecordClasses};
        options.classRegistrations.insert(options.classRegistrations.end(), extraClasses.begin(), extraClasses.end());
        const bool ok = StartEngine(options);
        SetBuildSettingsExitHook(&KeepRunning);
        RegisterAllowNameConversion("Target", "m_Label", "m_Name");
        return ok;
    }();
    (void)started;
}

const RTTI* FuzzReadType(int32_t classID)
{
    const RTTI* type = TypeManager::Get().ClassIDToRTTI(classID);
    return type != nullptr && IsFuzzedRecord(type) ? type : TypeOf<FuzzNamedObject>();
}

Object* ProduceFuzzedObject(int32_t classID)
{
    return Object::Produce(FuzzReadType(classID), 0, kMemBaseObject, kCreateObjectDefault);
}

void FinishFuzzedRead(Object& object)
{
    if (!IsFuzzedRecord(object.GetType()))
        return;
    object.CheckConsistency();
    object.AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
}
