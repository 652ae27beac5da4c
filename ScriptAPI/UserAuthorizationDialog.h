#pragma once
// QuellinEngine.UserAuthorizationDialog: the script of the hidden dialog object the engine makes
// while a user authorization is requested (GetUserAuthorizationDialog). The player shows no
// authorization dialog: the class carries no members of its own, so the GUI finds the dialog
// and never draws it.
#include "ScriptAPI/CodeBehaviour.h"

namespace QuellinEngine
{
class UserAuthorizationDialog : public CodeBehaviour
{
    SCRIPT_CLASS(UserAuthorizationDialog, CodeBehaviour);
};
} // namespace QuellinEngine
