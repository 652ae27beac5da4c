#pragma once
// ChatInputPanel: the room's and the battle's chat. It shows the last lines (newest on top, at
// most five), takes the local player's input and tells the other player that this one is typing
// (at most one notice a second). Lines travel through the match manager, which sends every line to
// every device, the sender's included, so a line shows when it comes back. The panel survives
// scene loads and has two wired layouts, one for the menus (platform mode 2) and one for the
// battle HUD; Show(true) picks the one of the current mode.
//
//     panel->Show(true);              // the layout of the mode, the input emptied
//     panel->SetVisible(true);        // the message area; kept while the panel is hidden
//     panel->AddLine(entry);          // "<color=#RRGGBB>nick</color>: text", the toggle tinted if collapsed
//
// A sender's name and text come from the peer: markup in them is neutralised, so a line cannot
// restyle or break the panel; only the colour code is the panel's own. It registers itself as the
// match manager's chat panel and as the keypad's chat-input submitter when it wakes.
#include <cstdint>

#include "Game/Foundation/ScreenDetails.h"
#include "Game/Foundation/Singletons.h"
#include "Game/Online/BackendRecords.h"
#include "Game/Online/RoomServices.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine::UI
{
class Graphic;
class InputField;
} // namespace QuellinEngine::UI

namespace Game
{
class ChatEntry;

// One of the panel's two wirings.
class ChatLayout : public System::Object
{
    SCRIPT_CLASS(ChatLayout, System::Object);

public:
    Ref<QuellinEngine::GameObject> panelRoot;
    Ref<QuellinEngine::GameObject> messageArea;
    Ref<QuellinEngine::UI::InputField> inputField;
    Ref<QuellinEngine::Component> lineContainer;
    Ref<QuellinEngine::UI::Graphic> toggleGraphic;

    void ctor() {}
    void CopyFrom(const Ref<ChatLayout>& other);
};

class ChatInputPanel : public PersistentSingleton<ChatInputPanel>, public IChatPanel, public IChatInputSubmitter
{
    SCRIPT_CLASS(ChatInputPanel, PersistentSingleton<ChatInputPanel>);

public:
    using Objects = scriptrt::Array<Ref<QuellinEngine::GameObject>>;
    using Lines = System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>;

    Ref<QuellinEngine::GameObject> linePrefab;
    Ref<Objects> typingIndicators; // at least two
    QuellinEngine::Color unreadColour;
    Ref<ChatLayout> menuLayout;
    Ref<ChatLayout> battleLayout;
    Ref<ChatLayout> activeLayout;
    int32_t MaxLines;
    Ref<Lines> lines; // oldest first
    float sendTimer;
    float SendInterval;
    bool expanded;
    QuellinEngine::Color rememberedToggleColour;

    void ctor();
    void Awake();
    void OnDestroy();
    void SetUpLayout();
    void Update();
    void Show(bool show) override;
    void SetVisible(bool visible) override;
    void ToggleVisible();
    void OnInputChanged(Ref<System::String> text);
    void SubmitInput();
    void Submit(Ref<System::String> text);
    void AddLine(Ref<ChatEntry> entry);
    void ClearLines() override;
    void OnMenuInputSelected();
    void OnHudInputSelected();
    static Ref<System::String> ColorToHex(QuellinEngine::Color32 colour);
    // The shown line for `nickname` and `text` in `colour`, with markup in both neutralised.
    static Ref<System::String> LineText(QuellinEngine::Color32 colour, Ref<System::String> nickname,
                                        Ref<System::String> text);
    // `text` with every opening angle bracket replaced, so it holds no markup tag.
    static Ref<System::String> Neutralise(Ref<System::String> text);
    // The colour of the player at `index` of the central state's players list (white without one).
    static QuellinEngine::Color32 PlayerColour(int32_t index);

    // The match manager's chat panel: a received line and who wrote it.
    void AddLine(Ref<System::String> text, Ref<System::String> nickname, bool local) override;
    // The keypad's chat-input submitter.
    bool IsChatInputOpen() override;
    void SubmitChatInput() override { SubmitInput(); }

private:
    void SelectInput(const Ref<ChatLayout>& layout);
    static void SetActive(const Ref<QuellinEngine::GameObject>& object, bool active);
};
} // namespace Game
