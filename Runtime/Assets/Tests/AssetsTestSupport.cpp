#include "Runtime/Assets/Tests/AssetsTestSupport.h"

#include <cstring>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Tests/AssetsTestClasses.h"
#include "Runtime/Assets/Tests/CollectionTestClasses.h"
#include "Runtime/Assets/Tests/SceneTestClasses.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Tests/Support/EngineTestEnvironment.h"

RTTI TestTexture2D::s_TypeRecord = {nullptr, nullptr, "Texture2D", "", 28, 0, RTTI::kUndefinedRuntimeTypeIndex,
                                    0,       false,   false};
TypeRegistrationRecord TestTexture2D::GetTypeRegistrationRecord()
{
    return MakeTypeRegistrationRecord<TestTexture2D, false>(28, "", nullptr, nullptr, nullptr, "Texture2D");
}

std::vector<int> ExitRecorder::statuses;

namespace
{
void RegisterAssetsTestClasses()
{
    TypeManager::Get().RegisterType(TestTexture2D::GetTypeRegistrationRecord());
    RegisterAssetBundleFixtureClasses();
}

// The build's classes, files and the persistent manager; scripts and preferences are not needed
// (the settings reach them through hooks the tests install).
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.classRegistrations = {&RegisterAssetsTestClasses, &RegisterLoadingTestClasses, &RegisterSceneTestClasses,
                                  &RegisterCollectionTestClasses};
    return options;
}

// Incompatible data must not end the test program: the call is recorded.
const testing::Environment* const s_Engine =
    AddEngineTestEnvironment(Options(), [] { SetBuildSettingsExitHook(&ExitRecorder::Record); });
} // namespace
