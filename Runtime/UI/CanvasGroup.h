#pragma once
// UI::CanvasGroup: fades and switches off a whole subtree of UI elements at once. Its alpha is
// multiplied into the elements below it (through their inherited alpha, or through the canvas
// alpha for groups on or above a canvas); the UI library reads the interactable and
// blocks-raycasts switches. Whenever its effect may have changed, the subtree is told with
// "OnCanvasGroupChanged".
//
//     UI::CanvasGroup* group = panel->QueryComponent<UI::CanvasGroup>();
//     group->SetAlpha(0.5f);            // the panel's elements draw at half opacity
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"

namespace UI
{
class CanvasGroup : public Behaviour
{
    QUELLIN_OBJECT_CLASS(CanvasGroup, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    CanvasGroup(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CanvasGroup() override;

    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();

    float GetAlpha() const { return m_Alpha; }
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    void SetInteractable(bool value) { m_Interactable = value; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool value);
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool value);

    // Sends "OnCanvasGroupChanged" to the group's subtree when its game object is active.
    void NotifyGroupChanged();

private:
    float m_Alpha;
    bool m_Interactable;
    bool m_BlocksRaycasts;
    bool m_IgnoreParentGroups;
};

void RegisterClass_CanvasGroup();
} // namespace UI

template<class TransferFunction>
void UI::CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}
