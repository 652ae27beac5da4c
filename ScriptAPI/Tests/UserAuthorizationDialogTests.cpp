// QuellinEngine.UserAuthorizationDialog: the engine adds it by name to the hidden dialog object,
// so it must be a script behaviour of the engine's image under that name.
#include "ScriptAPI/UserAuthorizationDialog.h"

#include <gtest/gtest.h>

namespace
{
TEST(UserAuthorizationDialog, IsAScriptBehaviourOfTheEngineImageFoundByItsName)
{
    const scriptrt::ClassInfo* behaviour = QuellinEngine::CodeBehaviour::Class();
    const scriptrt::ClassInfo* dialog =
        scriptrt::ClassFromName(behaviour->image, "QuellinEngine", "UserAuthorizationDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog, QuellinEngine::UserAuthorizationDialog::Class());
    EXPECT_EQ(dialog->parent, behaviour);
}
} // namespace
