#pragma once
// PopupPanel and PopupEntry: the menus' short messages (the busy indicator, LoadingIndicator,
// lies below with the other widgets the notices share).
//
//     PopupPanel::get_Instance()->Show(true, "Fleet saved"_s, true);
//
// A message is an entry, a copy of `entryPrefab` under `entryParent`, which takes the place of
// the one shown: one message at a time. It is shown for max(3, characters x secondsPerCharacter)
// seconds plus one second and then removed; an entry that is not timed stays until the panel
// clears it. Hiding the panel keeps its entry. A message belongs to the screen it was shown on:
// the navigator clears the panel when another screen opens.
#include <cstdint>

#include "Game/Foundation/Singletons.h"
#include "Game/Widgets/LoadingIndicator.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine::UI
{
class Text;
}

namespace Game
{
class PopupPanel : public SceneSingleton<PopupPanel>
{
    SCRIPT_CLASS(PopupPanel, SceneSingleton<PopupPanel>);

public:
    static constexpr float kMinimumSeconds = 3.0f;
    static constexpr float kRemovalMargin = 1.0f;

    Ref<QuellinEngine::GameObject> panelObject;
    Ref<QuellinEngine::Component> entryParent;
    Ref<QuellinEngine::GameObject> entryPrefab;
    float secondsPerCharacter;
    Ref<System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>> entries;

    void ctor();
    void Show(bool visible, Ref<System::String> message, bool timed);
    // Show with the translated lock prefix before the message.
    void ShowWithPrefix(bool visible, Ref<System::String> message, bool timed);
    void Hide();
    void RemoveEntry(Ref<QuellinEngine::GameObject> entry);
    void ClearAll();
    // Clears the panel's entries when a panel is live; none is made for it.
    static void ClearLive();
};

class PopupEntry : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PopupEntry, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::UI::Text> label;
    float elapsed;
    float lifetime;
    bool autoClose;

    void ctor();
    void Update();
    // A null text keeps the lifetime as it was.
    void SetText(Ref<System::String> text, bool autoClose);
    void CloseSoon();
};
} // namespace Game
