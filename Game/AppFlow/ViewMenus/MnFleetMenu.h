#pragma once
// MnFleetMenu: the modal menu view in which a player assembles a fleet before a battle. Shown, it
// instantiates the fleet editor (a prefab holding a FleetMenuController) and opens it with Budget
// for the side EditorMode names (1 the first side, 3 the second; the faction is that side's
// player's); hidden, it keeps the filled slots as SelectedShips and destroys the editor:
//
//     fleet->set_Budget(400); fleet->set_EditorMode(1);
//     co_yield fleet->ShowAndWait();
//     if (fleet->IsDone) ... fleet->SelectedShips ...
//
// DoneCommand refuses an empty fleet with a warning notice; ConfirmLeave (back) returns from a
// ship's details to the overview, otherwise asks before leaving. While the editor exists it is the
// registered fleet screens; the menu scene's own fleet screen comes back when it goes.
#include "Game/DataBinding/ConfirmRequest.h"
#include "Game/DataBinding/MenuViewBase.h"
#include "Game/Records/ShipData.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Array.h"

namespace Game
{
class FleetMenuController;
class IFleetScreens;

class MnFleetMenu : public MenuViewBase
{
    SCRIPT_CLASS(MnFleetMenu, MenuViewBase);

public:
    static constexpr int32_t kFirstSide = 1;
    static constexpr int32_t kSecondSide = 3;

    Ref<QuellinEngine::GameObject> EditorPrefab;
    int32_t OpenCount;
    bool IsDone;
    Ref<QuellinEngine::GameObject> EditorInstance;
    Ref<FleetMenuController> Editor;
    Ref<scriptrt::Array<Ref<ShipData>>> SelectedShips;
    Ref<ConfirmRequest> PendingQuestion;

    // Kept for the flows that show the view; the view itself does not read them.
    Ref<System::Object> get_Requester() { return requester; }
    void set_Requester(Ref<System::Object> value) { requester = value; }
    Ref<System::Object> get_Context() { return context; }
    void set_Context(Ref<System::Object> value) { context = value; }

    int32_t get_EditorMode() { return editorMode; }
    void set_EditorMode(int32_t value);
    int32_t get_Budget() { return budget; }
    void set_Budget(int32_t value);

    void OnShow() override;
    void OnHide() override;
    void DoneCommand();
    Ref<System::Collections::IEnumerator> ConfirmLeave();
    // The back button: runs ConfirmLeave.
    void LeaveCommand();

    // The faction the editor shows for a mode: the first or second player's, 0 without one.
    static int32_t FactionForMode(int32_t mode);

private:
    void RestoreScreens();

    Ref<System::Object> requester;
    Ref<System::Object> context;
    int32_t editorMode;
    int32_t budget;
    Ref<FleetMenuController> previousInstance;
    Ref<IFleetScreens> previousScreens;
};
} // namespace Game
