// Records cut short or with flipped bits: the reads refuse them with the corrupted-data report and
// never crash or allocate what the data claims.
#include <gtest/gtest.h>

#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Assets/Loading/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
void ExpectDamageRefused(Object& sample)
{
    SCOPED_TRACE(sample.GetType()->className);
    const std::vector<uint8_t> bytes = WriteBytes(sample);
    const TypeTree tree = TreeOf(sample);
    StackTraceLogType before[6];
    for (int type = 0; type < 6; ++type)
        before[type] = GetStackTraceLogType(static_cast<LogType>(type));
    LogRecorder log;
    const DamagedReads reads = ReadDamagedRecords(sample.GetType(), bytes, tree);
    EXPECT_GE(reads.binaryReads, bytes.size());
    EXPECT_EQ(reads.binaryRefused, reads.binaryReads);
    EXPECT_EQ(reads.treeReads, bytes.size());
    EXPECT_GE(reads.treeRefused + 3, reads.treeReads);
    // One report per refused truncation at least (flipped records add their own).
    EXPECT_GE(log.Count(kLogTypeError, "is corrupted!"), reads.binaryRefused + reads.treeRefused);
    ExitRecorder::statuses.clear();
    for (int type = 0; type < 6; ++type)
        SetStackTraceLogType(static_cast<LogType>(type), before[type]);
}

TEST(DamagedRecords, SettingsRecordsAreRefusedNotTrusted)
{
    PlayerSettings* player = NewObject<PlayerSettings>();
    player->m_CompanyName = "Company";
    player->m_PreloadedAssets = {PPtr<Object>(4)};
    player->m_SplashScreenSettings.m_SplashScreenLogos.push_back(SplashScreenLogo());
    ExpectDamageRefused(*player);
    Object::Destroy(player);

    BuildSettings* build = NewObject<BuildSettings>();
    build->m_Scenes = {"Assets/A.quellin"};
    build->m_Version = "5.5.0p2";
    build->m_RuntimeClassHashes = {{TypeOf<BuildSettings>(), Hash128()}};
    build->m_ScriptHashes = {{Hash128(), Hash128()}};
    build->m_GraphicsAPIs = {8};
    ExpectDamageRefused(*build);
    Object::Destroy(build);

    AssetBundle* bundle = NewObject<AssetBundle>();
    bundle->m_PreloadTable = {PPtr<Object>(2)};
    bundle->m_Container.insert({"a/b.c", AssetInfo()});
    bundle->m_AssetBundleName = "bundle";
    bundle->m_Dependencies = {"other"};
    ExpectDamageRefused(*bundle);
    Object::Destroy(bundle);

    RuntimeInitializeOnLoadManager* methods = NewObject<RuntimeInitializeOnLoadManager>();
    methods->m_AssemblyNames = {"Game.dll"};
    methods->m_NamespaceNames = {"Game"};
    methods->m_ClassInfos.resize(1);
    methods->m_ClassMethodInfos.resize(1);
    methods->m_BeforeMethodExecutionOrders = {0};
    ExpectDamageRefused(*methods);
    Object::Destroy(methods);
}
} // namespace
