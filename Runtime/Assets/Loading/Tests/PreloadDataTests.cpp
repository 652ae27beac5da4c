#include "Runtime/Assets/Loading/PreloadData.h"

#include <gtest/gtest.h>

#include "Runtime/Assets/Tests/AssetsTestClasses.h"
#include "Runtime/Assets/Tests/AssetsTestFiles.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace assets_test;

// Name, assets (same file: 3, then 2), dependencies.
std::vector<uint8_t> PreloadBytes(bool big)
{
    return StoredBytes(big).Str("preload").I32(2).Ref(0, 3).Ref(0, 2).I32(2).Str("bundle one").Str("b").bytes;
}

struct FileForm
{
    bool bigEndian;
    bool typeTrees;
};

class PreloadDataFileTest : public AssetFileTest, public ::testing::WithParamInterface<FileForm>
{
protected:
    std::unique_ptr<TypeTree> TreeOf(int32_t classID)
    {
        Object* object =
            Object::Produce(TypeManager::Get().ClassIDToRTTI(classID), 0, kMemBaseObject, kCreateObjectDefault);
        auto tree = std::make_unique<TypeTree>();
        GenerateTypeTree(*object, *tree, 0);
        Object::Destroy(object);
        return tree;
    }
};

TEST_P(PreloadDataFileTest, RoundTripsItsAssetsAndDependenciesInEveryFileForm)
{
    const FileForm form = GetParam();
    std::unique_ptr<TypeTree> preloadTree = TreeOf(150);
    std::unique_ptr<TypeTree> materialTree = TreeOf(21);
    const std::string path =
        Write("sharedassets0.assets",
              {{1, 150, PreloadBytes(form.bigEndian), form.typeTrees ? preloadTree.get() : nullptr},
               {2, 21, NamedBytes("first", form.bigEndian), form.typeTrees ? materialTree.get() : nullptr},
               {3, 21, NamedBytes("second", form.bigEndian), form.typeTrees ? materialTree.get() : nullptr}},
              form.bigEndian, form.typeTrees);
    LogRecorder log;
    PreloadData* preload = static_cast<PreloadData*>(Load(path, 1));
    ASSERT_NE(preload, nullptr);
    EXPECT_STREQ(preload->GetName(), "preload");
    dynamic_array<int32_t> assets(kMemTempAlloc);
    assets.push_back(99); // replaced, not appended to
    preload->GetAssets(assets);
    EXPECT_EQ(std::vector<int32_t>(assets.begin(), assets.end()), (std::vector<int32_t>{ID(path, 3), ID(path, 2)}));
    ASSERT_EQ(preload->GetDependencies().size(), 2u);
    EXPECT_STREQ(preload->GetDependencies()[0].c_str(), "bundle one");
    EXPECT_STREQ(preload->GetDependencies()[1].c_str(), "b");
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);

    // Written back as its file's object, it gives the stored bytes again (in this machine's order).
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    dynamic_array<uint8_t> written(kMemTempAlloc);
    manager->SetActiveWriteFile(manager->InsertPathName(path, false));
    WriteObjectToMemory(*preload, written, kReadWriteFromSerializedFile | kSerializedFileReaderOptions);
    manager->SetActiveWriteFile(-1);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), PreloadBytes(false));
}

INSTANTIATE_TEST_SUITE_P(PreloadData, PreloadDataFileTest,
                         ::testing::Values(FileForm{false, false}, FileForm{true, false}, FileForm{false, true}));

using PreloadDataTest = PreloadDataFileTest;

// The engine start-up installed the asset list the global-manager loader asks PreloadData for.
TEST_F(PreloadDataTest, TheGraphicsManagerLoaderLoadsThePreloadedAssets)
{
    const std::string managers = Write("globalgamemanagers", {{1, 21, NamedBytes("unused")}});
    const std::string assetsFile =
        Write("globalgamemanagers.assets",
              {{1, 150, PreloadBytes(false)}, {2, 21, NamedBytes("first")}, {3, 21, NamedBytes("second")}});
    const EngineString error = LoadGlobalManagersWithGraphics(managers.c_str(), assetsFile.c_str(), 0);
    EXPECT_STREQ(error.c_str(), "");
    for (int64_t local : {1, 2, 3})
        EXPECT_NE(Object::IDToPointer(ID(assetsFile, local)), nullptr) << local;

    const std::string missing = (folder / "nothing.assets").string();
    EXPECT_STREQ(LoadGlobalManagersWithGraphics(managers.c_str(), missing.c_str(), 0).c_str(),
                 "PreloadData is missing. It should always be there.");
}

TEST_F(PreloadDataTest, ACorruptedRecordGivesNoObject)
{
    const std::vector<std::vector<uint8_t>> corrupt = {
        StoredBytes().Str("p").I32(0x7fffffff).bytes,               // asset count beyond the data
        StoredBytes().Str("p").I32(0).I32(0x20000000).bytes,        // dependency count beyond the data
        StoredBytes().Str("p").I32(0).I32(1).I32(0x7ffffff0).bytes, // dependency name beyond the data
        StoredBytes().Str("p").I32(1).I32(0).bytes,                 // truncated pointer
    };
    int index = 0;
    for (const std::vector<uint8_t>& bytes : corrupt)
    {
        const std::string file = Write("corrupt" + std::to_string(index++) + ".assets", {{1, 150, bytes}});
        LogRecorder log;
        EXPECT_EQ(Load(file, 1), nullptr) << index;
        EXPECT_GE(log.Count(kLogTypeError, ""), 1u) << index;
    }
    // An unknown file identifier is a null asset.
    const std::string unknown =
        Write("unknown.assets", {{1, 150, StoredBytes().Str("p").I32(1).Ref(5, 1).I32(0).bytes}});
    PreloadData* preload = static_cast<PreloadData*>(Load(unknown, 1));
    ASSERT_NE(preload, nullptr);
    dynamic_array<int32_t> assets(kMemTempAlloc);
    preload->GetAssets(assets);
    EXPECT_EQ(std::vector<int32_t>(assets.begin(), assets.end()), std::vector<int32_t>{0});
}
} // namespace
