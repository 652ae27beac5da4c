// The user-authorization dialog in built content: the builder writes the dialog's script as its
// built-in row of the default resources, and the engine adds it by name to the hidden dialog
// object, as the player does once the script-level GUI asks for the dialog.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/UserAuthorizationDialog.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;

TEST(UserAuthorizationDialog, TheBuiltInScriptRowIsAddedToTheDialogOfTheBuiltContent)
{
    const fs::path folder = fs::temp_directory_path() / ("quellin-built-dialog-" + std::to_string(getpid()));
    // The default resources are built from the project's built-in shaders, art and font alone.
    const fs::path sources =
        WriteMinimalContent(folder / "Content", {"shaders/builtin", "art/builtin", "fonts/builtin"});
    const std::string command = std::string("\"") + QUELLIN_CONTENT_BUILDER + "\" \"" + sources.string() + "\" \"" +
                                (folder / "Data").string() + "\" > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    InstallBuiltinResourcePaths(folder.string());
    BuiltinResourceManager* manager = GetBuiltinResourceManager();
    ASSERT_NE(manager, nullptr);
    BuiltinResourceManager::MarkInitialized();
    const int32_t row = manager->FindResource(TypeOf<CodeScript>(), "UserAuthorizationDialog");
    ASSERT_NE(row, 0);
    {
        LogRecorder log;
        UserAuthorizationState state;
        state.requested = 1;
        Component* dialog = GetUserAuthorizationDialog(state);
        ASSERT_NE(dialog, nullptr) << (log.lines.empty() ? "" : log.lines[0].message);
        EXPECT_EQ(log.lines.size(), 0u) << (log.lines.empty() ? "" : log.lines[0].message);
        CodeBehaviour* behaviour = AsCodeBehaviour(dialog);
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(behaviour->GetScript().GetInstanceID(), row) << "the built-in row's script";
        CodeScript* script = behaviour->GetScript();
        ASSERT_NE(script, nullptr);
        EXPECT_STREQ(script->GetScriptClassName().c_str(), "UserAuthorizationDialog");
        EXPECT_TRUE(behaviour->HasInstance());
        GameObject& object = dialog->GetGameObject();
        EXPECT_EQ(object.GetHideFlags(), 1u);
        const int32_t objectID = object.GetInstanceID();

        EXPECT_EQ(GetUserAuthorizationDialog(state), dialog) << "asked again: the same component";
        state.requested = 0;
        EXPECT_EQ(GetUserAuthorizationDialog(state), nullptr);
        EXPECT_EQ(Object::IDToPointer(objectID), nullptr) << "no longer requested: destroyed";
        EXPECT_EQ(log.lines.size(), 0u);
    }
    manager->DestroyResources();
    GetPathNamePersistentManager()->UnloadStream(BuiltinResourceManager::kResourcePath, true);
    if (GetFileSystem() != nullptr)
        InstallBuiltinResourcePaths(std::string(GetFileSystem()->GetApplicationPath().c_str()));
    BuiltinResourceManager::MarkInitialized();
    fs::remove_all(folder);
}
} // namespace
