#include "Game/AppFlow/ViewMenus/MnFleetMenu.h"

#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/ViewMenus/ViewMenuTexts.h"
#include "Game/BattleUnits/Fleet/FleetMenuController.h"
#include "Game/DataBinding/LevelService.h"
#include "Game/DataBinding/NoticeMessage.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void MnFleetMenu::set_EditorMode(int32_t value)
{
    if (value == editorMode)
        return;
    editorMode = value;
    OnPropertyChanged("EditorMode"_s, scriptrt::Box(value));
}

void MnFleetMenu::set_Budget(int32_t value)
{
    if (value == budget)
        return;
    budget = value;
    OnPropertyChanged("Budget"_s, scriptrt::Box(value));
}

int32_t MnFleetMenu::FactionForMode(int32_t mode)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const int32_t index = mode == kSecondSide ? 1 : 0;
    if (state->players == nullptr || index >= state->players->get_Count() || state->players->get_Item(index) == nullptr)
        return 0;
    return state->players->get_Item(index)->faction;
}

void MnFleetMenu::OnShow()
{
    OpenCount = 1;
    IsDone = false;
    set_IsBusy(false);
    // The editor's controller takes over the registered fleet screens while it lives.
    previousInstance = FleetMenuController::S().instance;
    previousScreens = FleetEditing::S().screens;
    if (EditorPrefab == nullptr)
    {
        QuellinEngine::Debug::LogError("The fleet menu has no editor prefab"_s);
        return;
    }
    EditorInstance = QuellinEngine::Object::Instantiate(EditorPrefab);
    EditorInstance->SetActive(true);
    Editor = EditorInstance->GetComponentInChildren<FleetMenuController>();
    if (Editor == nullptr)
    {
        QuellinEngine::Debug::LogError("The fleet editor has no fleet menu controller"_s);
        return;
    }
    MenuLine("view fleet menu for side " + std::to_string(editorMode) + " budget " + std::to_string(budget));
    Editor->ShowShip(budget, FactionForMode(editorMode), FleetBuilder::kSetupMode);
}

void MnFleetMenu::OnHide()
{
    if (Editor != nullptr)
    {
        Ref<System::Collections::Generic::List<Ref<ShipData>>> slots = Editor->GetSlots();
        int32_t filled = 0;
        for (int32_t i = 0; i < slots->get_Count(); ++i)
            if (slots->get_Item(i) != nullptr)
                ++filled;
        SelectedShips = scriptrt::Array<Ref<ShipData>>::New(filled);
        for (int32_t i = 0, k = 0; i < slots->get_Count(); ++i)
            if (slots->get_Item(i) != nullptr)
                (*SelectedShips)[k++] = slots->get_Item(i);
        Editor->CloseEditor();
    }
    if (EditorInstance != nullptr)
        QuellinEngine::Object::DestroyImmediate(EditorInstance);
    EditorInstance = nullptr;
    Editor = nullptr;
    RestoreScreens();
    if (PendingQuestion != nullptr && PendingQuestion->IsPending)
        PendingQuestion->Close();
    PendingQuestion = nullptr;
}

void MnFleetMenu::RestoreScreens()
{
    FleetMenuController::S().instance = previousInstance;
    FleetEditing::S().screens = previousScreens;
    previousInstance = nullptr;
    previousScreens = nullptr;
}

void MnFleetMenu::DoneCommand()
{
    bool any = false;
    if (Editor != nullptr)
    {
        Ref<System::Collections::Generic::List<Ref<ShipData>>> slots = Editor->GetSlots();
        for (int32_t i = 0; i < slots->get_Count() && !any; ++i)
            any = slots->get_Item(i) != nullptr;
    }
    if (!any)
    {
        NoticeMessage::Warning(ViewMenuTexts::Term(ViewMenuTexts::FleetEmpty));
        return;
    }
    IsDone = true;
    Close();
}

void MnFleetMenu::LeaveCommand()
{
    StartCoroutine(ConfirmLeave());
}

Ref<System::Collections::IEnumerator> MnFleetMenu::ConfirmLeave()
{
    Ref<MnFleetMenu> self(this);
    if (self->Editor != nullptr && self->Editor->GetState() == FleetBuilder::kDetails)
    {
        // Back from a ship's details to the fleet's overview, ships kept.
        self->Editor->OnBack();
        co_return;
    }
    Ref<ConfirmRequest> ask = ConfirmRequest::New();
    ask->AllowConfirm = true;
    ask->AllowCancel = true;
    ask->Title = ViewMenuTexts::Term(ViewMenuTexts::LeaveTitle);
    ask->Message = ViewMenuTexts::Term(ViewMenuTexts::LeaveQuestion);
    ask->ConfirmLabel = ViewMenuTexts::Term(ViewMenuTexts::LeaveStay);
    ask->CancelLabel = ViewMenuTexts::Term(ViewMenuTexts::LeaveGo);
    self->PendingQuestion = ask;
    co_yield ask->Wait();
    if (ask->IsConfirmed)
    {
        self->PendingQuestion = nullptr;
        co_return;
    }
    if (self->PendingQuestion != ask)
        co_return; // closed with the view: the view is gone already
    self->IsDone = false;
    Ref<INetworkService> network = ServiceContainer::Resolve<INetworkService>();
    if (network != nullptr && network->get_InRoom())
        network->LeaveRoom();
    self->Close();
    self->PendingQuestion = nullptr;
}
} // namespace Game

SCRIPT_REFLECT(Game::MnFleetMenu, "Game", SCRIPT_FIELD(EditorPrefab), SCRIPT_FIELD(OpenCount), SCRIPT_FIELD(IsDone),
               SCRIPT_FIELD(EditorInstance), SCRIPT_FIELD(Editor), SCRIPT_FIELD(SelectedShips),
               SCRIPT_FIELD(PendingQuestion), SCRIPT_PRIVATE_FIELD(requester), SCRIPT_PRIVATE_FIELD(context),
               SCRIPT_PRIVATE_FIELD(editorMode), SCRIPT_PRIVATE_FIELD(budget), SCRIPT_PRIVATE_FIELD(previousInstance),
               SCRIPT_PRIVATE_FIELD(previousScreens), SCRIPT_PROPERTY(Requester), SCRIPT_PROPERTY(Context),
               SCRIPT_PROPERTY(EditorMode), SCRIPT_PROPERTY(Budget), SCRIPT_METHOD(OnShow), SCRIPT_METHOD(OnHide),
               SCRIPT_METHOD(DoneCommand), SCRIPT_METHOD(ConfirmLeave), SCRIPT_METHOD(LeaveCommand),
               SCRIPT_METHOD(FactionForMode));
