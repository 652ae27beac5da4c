#include "Runtime/Assets/Misc/BuiltinResourceManager.h"

#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "Runtime/Assets/Tests/AssetsTestClasses.h"
#include "Runtime/Assets/Tests/AssetsTestFiles.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace assets_test;

const char kNotLoaded[] = " could not be loaded from the resource file!";

// Each test starts from the manager as static initialisation leaves it: empty and not ready.
class BuiltinResourceManagerTest : public AssetFileTest
{
protected:
    void SetUp() override
    {
        AssetFileTest::SetUp();
        BuiltinResourceManager::StaticDestroy(nullptr);
        BuiltinResourceManager::StaticInitialize(nullptr);
        manager = GetBuiltinResourceManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        manager->DestroyResources();
        // The next test's built-in file is another one: the manager forgets this one (and which of
        // its objects were destroyed).
        GetPathNamePersistentManager()->UnloadStream(BuiltinResourceManager::kResourcePath, true);
        AssetFileTest::TearDown();
    }
    BuiltinResourceManager* manager = nullptr;
};

TEST_F(BuiltinResourceManagerTest, RegistersTheFiftySixRowsSortedByNameThenClass)
{
    EXPECT_FALSE(manager->IsReady());
    BuiltinResourceManager::MarkInitialized();
    EXPECT_TRUE(manager->IsReady());
    EXPECT_EQ(manager->GetResourcePath(), "Library/quellin default resources");
    const std::vector<BuiltinResourceManager::Resource>& rows = manager->GetResources();
    ASSERT_EQ(rows.size(), 56u);
    std::set<int64_t> locals;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        locals.insert(rows[i].localIdentifier);
        EXPECT_EQ(rows[i].instanceID, GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(
                                          "Library/quellin default resources", rows[i].localIdentifier));
        if (i == 0)
            continue;
        const int order = std::strcmp(rows[i - 1].name, rows[i].name);
        EXPECT_TRUE(order < 0 || (order == 0 && rows[i - 1].type->persistentTypeID < rows[i].type->persistentTypeID))
            << rows[i - 1].name << " before " << rows[i].name;
    }
    EXPECT_EQ(locals.size(), 56u);
    // Byte-wise: upper case sorts before lower case, so "Arial.ttf" leads and "pyramid.fbx" ends.
    EXPECT_STREQ(rows.front().name, "Arial.ttf");
    EXPECT_EQ(rows.front().type, TypeOf<Material>());
    EXPECT_EQ(rows[1].type, Texture2DType());
    EXPECT_EQ(rows[2].type, TypeOf<Font>());
    EXPECT_STREQ(rows.back().name, "pyramid.fbx");
    const int64_t expectedFirstLocals[] = {10100, 10103, 10102};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i].localIdentifier, expectedFirstLocals[i]);
}

TEST_F(BuiltinResourceManagerTest, FindsOnlyTheExactClassOfARow)
{
    BuiltinResourceManager::MarkInitialized();
    EXPECT_EQ(manager->FindResource(TextureType(), "Soft.psd"), 0);
    EXPECT_NE(manager->FindResource(Texture2DType(), "Soft.psd"), 0);
    EXPECT_EQ(manager->FindResource(Texture2DType(), "soft.psd"), 0);
    EXPECT_NE(manager->FindResource(TypeOf<Font>(), "Arial.ttf"), manager->FindResource(Texture2DType(), "Arial.ttf"));
    EXPECT_NE(manager->FindResource(CodeBehaviourType(), "GameSkin/GameSkin.guiskin"), 0);
    EXPECT_EQ(manager->FindResource(TypeOf<Material>(), "Font.mat"), 0);
}

TEST_F(BuiltinResourceManagerTest, BeforeRegistrationOnlySoftPsdSpeaks)
{
    LogRecorder log;
    EXPECT_EQ(manager->GetResource(TypeOf<Font>(), "Arial.ttf"), nullptr);
    EXPECT_EQ(manager->GetResource(TypeOf<Shader>(), "Internal-ErrorShader.shader"), nullptr);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(manager->GetResource(Texture2DType(), "Soft.psd"), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, std::string("The resource Soft.psd") + kNotLoaded), 1u);
}

TEST_F(BuiltinResourceManagerTest, AMissingRowOrAnEmptyNameIsRefused)
{
    BuiltinResourceManager::MarkInitialized();
    LogRecorder log;
    EXPECT_EQ(manager->GetResource(TypeOf<Material>(), "Font.mat"), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, std::string("The resource Font.mat") + kNotLoaded), 1u);

    const char* argumentError = nullptr;
    EXPECT_EQ(Resources::GetBuiltinResource(TypeOf<Font>(), "", &argumentError), nullptr);
    ASSERT_NE(argumentError, nullptr);
    EXPECT_STREQ(argumentError, "Invalid path");
}

// The one test that reads the built-in file: the persistent manager keeps a file open once read.
TEST_F(BuiltinResourceManagerTest, LoadsRowsFromTheBuiltinFileInTheApplicationFolder)
{
    Write("Data/quellin default resources", {{17, 48, NamedBytes("Internal-ErrorShader")},
                                             {10100, 21, NamedBytes("Font Material")},
                                             {10102, 128, NamedBytes("Arial")},
                                             {10103, 28, NamedBytes("Font Texture")}});
    InstallBuiltinResourcePaths(folder.string());
    BuiltinResourceManager::MarkInitialized();

    LogRecorder log;
    Object* font = manager->GetResource(TypeOf<Font>(), "Arial.ttf");
    Object* texture = manager->GetResource(Texture2DType(), "Arial.ttf");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(font, texture);
    EXPECT_STREQ(font->GetName(), "Arial");
    EXPECT_STREQ(texture->GetName(), "Font Texture");
    EXPECT_EQ(manager->GetResource(TypeOf<Font>(), "Arial.ttf"), font); // loaded once, then kept
    Object* shader = manager->GetResource(TypeOf<Shader>(), "Internal-ErrorShader.shader");
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(log.lines.empty());

    // A row whose object the file lacks.
    EXPECT_EQ(manager->GetResource(TypeOf<Mesh>(), "Cube.fbx"), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, std::string("The resource Cube.fbx") + kNotLoaded), 1u);

    const int32_t fontID = font->GetInstanceID();
    manager->DestroyResources();
    EXPECT_EQ(Object::IDToPointer(fontID), nullptr);
    EXPECT_TRUE(manager->GetResources().empty());
    EXPECT_TRUE(manager->IsReady());
    manager->DestroyResources(); // harmless: no rows
    EXPECT_EQ(manager->GetResource(TypeOf<Font>(), "Arial.ttf"), nullptr);
}
} // namespace
