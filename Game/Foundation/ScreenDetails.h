#pragma once
// Small screen-space behaviours of the game's scenes: the on-screen keypad typing into an input
// field, touch highlights on layer 26 and the tooltip that fades and zooms in at the pointer.
//
//     keypad->SetTargetField(nameField);          // by the panel that opens the keypad
//     TextEntryKeypad::CloseKeypad();             // hides it in the menu or the battle HUD
//     TooltipPanel::Show("Frigate: 3 guns"_s);    // at the pointer; an empty text fades it out
#include <cstdint>

#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class Camera;
class Component;
class GameObject;
class Material;
class Transform;
namespace UI
{
class Graphic;
class InputField;
class Text;
} // namespace UI
} // namespace QuellinEngine

namespace Game
{
// A panel controller that shows the keypad panel (the menu navigator, the battle HUD's panels).
class IKeypadPanelHost : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IKeypadPanelHost);

public:
    virtual void HideKeypadPanel() = 0;
};

// The chat input panel.
class IChatInputSubmitter : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IChatInputSubmitter);

public:
    // Either of its two panel objects is active.
    virtual bool IsChatInputOpen() = 0;
    // Sends the text of its input field.
    virtual void SubmitChatInput() = 0;
};

// Where the hosts register at start-up; a null entry is a host that is not there.
class KeypadServices : public System::Object
{
    SCRIPT_CLASS(KeypadServices, System::Object);

public:
    struct Statics
    {
        Ref<IKeypadPanelHost> menuHost;
        Ref<IKeypadPanelHost> battleHost;
        Ref<IChatInputSubmitter> chatInput;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
};

class TextEntryKeypad : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TextEntryKeypad, QuellinEngine::CodeBehaviour);

public:
    void AppendText(Ref<System::String> text);
    // Removes the last character; nothing on an empty field.
    void Backspace();
    // Exactly one layout is active afterwards.
    void ToggleLayout();
    void SetTargetField(Ref<QuellinEngine::UI::InputField> field) { targetField = field; }
    // Hides the keypad panel of the menu (in menu mode) or of the battle HUD, then sends an open
    // chat input.
    static void CloseKeypad();

    Ref<QuellinEngine::GameObject> firstLayout;
    Ref<QuellinEngine::GameObject> secondLayout;
    Ref<QuellinEngine::UI::InputField> targetField;
};

class ColorStateHighlighter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ColorStateHighlighter, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kLayer = 26;
    void ctor();
    void Awake();
    // States 0 to 3 colour the material; any other value changes nothing.
    void SetState(int32_t value);
    // A press on the object: state 2 in mode 1.
    void OnMouseDown();

    Ref<scriptrt::Array<QuellinEngine::Color>> stateColors; // four
    Ref<QuellinEngine::Material> material;
    int32_t mode;
    int32_t state;
};

class HighlightClickRelay : public SceneSingleton<HighlightClickRelay>
{
    SCRIPT_CLASS(HighlightClickRelay, SceneSingleton<HighlightClickRelay>);

public:
    // A touched object on layer 26 must carry a highlighter; other layers are ignored.
    static void OnObjectTouched(Ref<QuellinEngine::Component> touched);
};

class TooltipPanel : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TooltipPanel, QuellinEngine::CodeBehaviour);

public:
    struct Statics
    {
        Ref<TooltipPanel> instance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    void ctor();
    void Awake() { S().instance = this; }
    void OnDestroy();
    void Start();
    void Update();

    static bool IsShown();
    static void Show(Ref<System::String> text);
    // An empty or null text fades the panel out.
    virtual void ShowText(Ref<System::String> text);
    // The eased visibility while fading: the collected graphics' renderers take it as alpha.
    virtual void ApplyFade(float value);

    Ref<QuellinEngine::Camera> camera;
    Ref<QuellinEngine::UI::Text> label;
    Ref<QuellinEngine::UI::Graphic> background;
    float fadeSpeed;
    bool animate;
    Ref<QuellinEngine::Transform> ownTransform;
    float targetVisibility;
    float currentVisibility;
    QuellinEngine::Vector3 position;
    QuellinEngine::Vector3 size;
    Ref<scriptrt::Array<Ref<QuellinEngine::UI::Graphic>>> childGraphics;
};
} // namespace Game
