#include "Runtime/BaseClasses/UserAuthorizationDialog.h"

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"

namespace
{
const char kDialogScriptName[] = "UserAuthorizationDialog";
// Hide flag 1: kept out of the hierarchy a user sees.
const uint32_t kHideFlagHideInHierarchy = 1;
} // namespace

Component* GetUserAuthorizationDialog(UserAuthorizationState& state)
{
    Object* found = Object::IDToPointer(state.dialogInstanceID);
    GameObject* dialog = found != nullptr ? dynamic_cast<GameObject*>(found) : nullptr;
    if (state.requested == 0)
    {
        if (dialog != nullptr)
            DestroyObjectChecked(dialog, false);
        state.dialogInstanceID = 0;
        return nullptr;
    }
    if (dialog == nullptr)
    {
        dialog = CreateGameObjectWithComponentList("", true, 0, "Transform", kDialogScriptName, nullptr);
        if (dialog == nullptr)
            return nullptr;
        state.dialogInstanceID = dialog->GetInstanceID();
        dialog->SetHideFlags(kHideFlagHideInHierarchy);
    }
    return FindScriptBehaviourByClassName(*dialog, kDialogScriptName);
}
