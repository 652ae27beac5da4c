#pragma once
// LoadingIndicator, PopupPanel and PopupEntry: the menus' busy indicator and their short
// messages.
//
//     LoadingIndicator::get_Instance()->Show(true, true);     // hides itself after 10 s at most
//     PopupPanel::get_Instance()->Show(true, "Fleet saved"_s, true);
//
// The indicator hides itself `Timeout` seconds after it was last set visible, unless it was set
// without auto-hide. Each message is its own entry, a copy of `entryPrefab` under `entryParent`,
// shown for max(3, characters x secondsPerCharacter) seconds plus one second and then removed;
// an entry that is not timed stays until the panel clears it. Hiding the panel keeps its entries.
#include <cstdint>

#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine::UI
{
class Text;
}

namespace Game
{
class LoadingIndicator : public SceneSingleton<LoadingIndicator>
{
    SCRIPT_CLASS(LoadingIndicator, SceneSingleton<LoadingIndicator>);

public:
    Ref<QuellinEngine::GameObject> indicator;
    Ref<QuellinEngine::GameObject> blocker;
    float Elapsed;
    float Timeout;
    bool AutoHide;

    void ctor();
    void Update();
    void SetVisible(bool visible, bool autoHide);
    // Shows the blocker as well, then SetVisible.
    void Show(bool visible, bool autoHide);
    bool IsShown();
};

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
