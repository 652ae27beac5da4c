#pragma once
// IUnitStatusDisplay: the display above a unit (its name, health bar, status line and details) as
// the unit drives it. The HUD's display implements it and binds itself to its unit
// (`BattleUnit::statusDisplay`) when the unit's spawner makes it; a unit without one (a scene
// without a HUD) skips these steps.
//
//     if (statusDisplay) statusDisplay->SetHealthFraction(0.4f);
//     if (statusDisplay) statusDisplay->SetStatusTerm("Status_OutOfAction"_s);   // translated
#include "Game/Records/ShipData.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace Game
{
class IUnitStatusDisplay : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IUnitStatusDisplay);

public:
    // The shown flag, then the display's visibility from it.
    virtual void SetShown(bool shown) = 0;
    virtual bool get_IsShown() = 0;
    // A suppressed display keeps its frame off.
    virtual void SetSuppressed(bool suppressed) = 0;
    virtual void SetFrameEnabled(bool on) = 0;
    virtual void SetMarkerEnabled(bool on) = 0;
    virtual void SetHealthFraction(float fraction) = 0;
    virtual void SetPulse(bool on) = 0;
    // An empty text hides the status line.
    virtual void SetStatusText(scriptrt::Ref<System::String> text) = 0;
    // The term's text in the current language as the status line.
    virtual void SetStatusTerm(scriptrt::Ref<System::String> term) = 0;
    virtual void ShowDetails(bool show, scriptrt::Ref<ShipData> data) = 0;
    // `suffix` appended to the name line.
    virtual void AppendToName(scriptrt::Ref<System::String> suffix) = 0;
    // The unit is gone: the display removes itself (and its arrow) in its next frame.
    virtual void ClearTarget() = 0;
    // The display's object off (the unit is put away for another battle).
    virtual void Deactivate() = 0;
};
} // namespace Game
