// The native canvas group switches the script API does not set.
#include "Runtime/UI/CanvasGroup.h"
#include "ScriptUI/Controls/Tests/ControlTestKit.h"

namespace UITests
{
void SetGroupInteractable(const Ref<QuellinEngine::CanvasGroup>& group, bool value)
{
    static_cast<UI::CanvasGroup*>(group->GetCachedPtr())->SetInteractable(value);
}
} // namespace UITests
