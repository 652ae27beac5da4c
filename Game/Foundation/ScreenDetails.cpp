#include "Game/Foundation/ScreenDetails.h"

#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::Mathf;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;

void TextEntryKeypad::AppendText(Ref<System::String> text)
{
    targetField->set_text(System::String::Concat(targetField->get_text(), text));
}

void TextEntryKeypad::Backspace()
{
    Ref<System::String> text = targetField->get_text();
    if (System::String::IsNullOrEmpty(text))
        return;
    targetField->set_text(text->Substring(0, text->get_Length() - 1));
}

void TextEntryKeypad::ToggleLayout()
{
    firstLayout->SetActive(secondLayout->get_activeSelf());
    secondLayout->SetActive(!firstLayout->get_activeSelf());
}

void TextEntryKeypad::CloseKeypad()
{
    KeypadServices::Statics& services = KeypadServices::S();
    const bool inMenu = PlatformModeHolder::get_Instance()->get_Mode() == PlatformMode::kMenu;
    if (Ref<IKeypadPanelHost> host = inMenu ? services.menuHost : services.battleHost; host.object() != nullptr)
        host->HideKeypadPanel();
    if (Ref<IChatInputSubmitter> chat = services.chatInput; chat.object() != nullptr && chat->IsChatInputOpen())
        chat->SubmitChatInput();
}

void ColorStateHighlighter::ctor()
{
    stateColors = scriptrt::Array<Color>::New(4);
}

void ColorStateHighlighter::Awake()
{
    get_gameObject()->set_layer(kLayer);
    SetState(0);
}

void ColorStateHighlighter::SetState(int32_t value)
{
    if (value < 0 || value > 3)
        return;
    state = value;
    material->set_color((*stateColors)[value]);
}

void ColorStateHighlighter::OnMouseDown()
{
    if (mode == 1)
        SetState(2);
}

void HighlightClickRelay::OnObjectTouched(Ref<QuellinEngine::Component> touched)
{
    Ref<QuellinEngine::GameObject> object = touched->get_gameObject();
    if (object->get_layer() != ColorStateHighlighter::kLayer)
        return;
    Ref<ColorStateHighlighter> highlighter = object->GetComponent<ColorStateHighlighter>();
    if (highlighter->mode == 1)
        highlighter->SetState(2);
}

void TooltipPanel::ctor()
{
    fadeSpeed = 10.0f;
    animate = true;
    size = Vector3(0, 0, 0);
}

void TooltipPanel::OnDestroy()
{
    if (S().instance.object() == this)
        S().instance = nullptr;
}

void TooltipPanel::Start()
{
    ownTransform = get_transform();
    auto found = GetComponentsInChildren(QuellinEngine::TypeObjectOf<QuellinEngine::UI::Graphic>(), true);
    childGraphics = scriptrt::Array<Ref<QuellinEngine::UI::Graphic>>::New(found->get_Length());
    for (int32_t i = 0; i < found->get_Length(); ++i)
        (*childGraphics)[i] = scriptrt::Cast<QuellinEngine::UI::Graphic>((*found)[i]);
    position = ownTransform->get_localPosition();
    ApplyFade(0);
}

bool TooltipPanel::IsShown()
{
    return S().instance.object() != nullptr && S().instance->targetVisibility == 1.0f;
}

void TooltipPanel::Show(Ref<System::String> text)
{
    if (S().instance.object() != nullptr)
        S().instance->ShowText(text);
}

void TooltipPanel::ShowText(Ref<System::String> text)
{
    if (label.object() == nullptr || System::String::IsNullOrEmpty(text))
    {
        targetVisibility = 0;
        return;
    }
    targetVisibility = 1.0f;
    label->set_text(text);
    position = QuellinEngine::Input::get_mousePosition();
    // The label's scale holds the panel's size in pixels.
    const Vector3 scale = label->get_transform()->get_localScale();
    size = Vector3(scale.x * scale.x, scale.y * scale.y, 0);
    if (background.object() != nullptr)
        background->get_rectTransform()->set_sizeDelta(
            Vector2(float(Mathf::RoundToInt(size.x)), float(Mathf::RoundToInt(size.y))));
    const float width = float(QuellinEngine::Screen::get_width());
    const float height = float(QuellinEngine::Screen::get_height());
    if (camera.object() == nullptr)
    {
        if (position.x + size.x > width)
            position.x = width - size.x;
        if (position.y - size.y < 0)
            position.y = size.y;
        position.x -= width * 0.5f;
        position.y -= height * 0.5f;
        return;
    }
    float x = Mathf::Clamp01(position.x / width);
    float y = Mathf::Clamp01(position.y / height);
    const float k = camera->get_orthographicSize() / ownTransform->get_parent()->get_lossyScale().y;
    const float p = height * 0.5f / k;
    const float hx = size.x * p / width;
    const float hy = size.y * p / height;
    x = Mathf::Clamp(x, hx, 1.0f - hx);
    y = Mathf::Max(y, hy);
    ownTransform->set_position(camera->ViewportToWorldPoint(Vector3(x, y, position.z)));
    position = ownTransform->get_localPosition();
    position.x = float(Mathf::RoundToInt(position.x));
    position.y = float(Mathf::RoundToInt(position.y));
    ownTransform->set_localPosition(position);
}

void TooltipPanel::Update()
{
    if (currentVisibility == targetVisibility)
        return;
    currentVisibility = Mathf::Lerp(currentVisibility, targetVisibility,
                                    Mathf::Clamp01(QuellinEngine::Time::get_deltaTime() * fadeSpeed));
    if (Mathf::Abs(currentVisibility - targetVisibility) < 0.001f)
        currentVisibility = targetVisibility;
    ApplyFade(currentVisibility * currentVisibility);
    if (!animate)
        return;
    const float scale = 1.5f - 0.5f * currentVisibility;
    ownTransform->set_localScale(Vector3(scale, scale, scale));
    const Vector3 from = position - Vector3(size.x / 4, -size.y / 4, size.z / 4);
    ownTransform->set_localPosition(Vector3::Lerp(from, position, currentVisibility));
}

void TooltipPanel::ApplyFade(float value)
{
    if (childGraphics.object() == nullptr)
        return;
    for (int32_t i = 0; i < childGraphics->get_Length(); ++i)
    {
        Ref<QuellinEngine::UI::Graphic> graphic = (*childGraphics)[i];
        if (graphic.object() != nullptr && QuellinEngine::Object::ScriptIsAlive(graphic.get()))
            graphic->get_canvasRenderer()->SetColor(Color(1, 1, 1, value));
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::IKeypadPanelHost, "Game");
SCRIPT_REFLECT(Game::IChatInputSubmitter, "Game");
SCRIPT_REFLECT(Game::KeypadServices, "Game", SCRIPT_STATIC_FIELD(menuHost), SCRIPT_STATIC_FIELD(battleHost),
               SCRIPT_STATIC_FIELD(chatInput));
SCRIPT_REFLECT(Game::TextEntryKeypad, "Game", SCRIPT_FIELD(firstLayout), SCRIPT_FIELD(secondLayout),
               SCRIPT_FIELD(targetField), SCRIPT_METHOD(AppendText), SCRIPT_METHOD(Backspace),
               SCRIPT_METHOD(ToggleLayout), SCRIPT_METHOD(SetTargetField), SCRIPT_METHOD(CloseKeypad));
SCRIPT_REFLECT(Game::ColorStateHighlighter, "Game", SCRIPT_FIELD(stateColors), SCRIPT_FIELD(material),
               SCRIPT_FIELD(mode), SCRIPT_FIELD(state), SCRIPT_CTOR(), SCRIPT_METHOD(Awake), SCRIPT_METHOD(SetState),
               SCRIPT_METHOD(OnMouseDown));
SCRIPT_REFLECT(Game::HighlightClickRelay, "Game", SCRIPT_METHOD(OnObjectTouched));
SCRIPT_REFLECT(Game::TooltipPanel, "Game", SCRIPT_FIELD(camera), SCRIPT_FIELD(label), SCRIPT_FIELD(background),
               SCRIPT_FIELD(fadeSpeed), SCRIPT_FIELD(animate), SCRIPT_FIELD(ownTransform),
               SCRIPT_FIELD(targetVisibility), SCRIPT_FIELD(currentVisibility), SCRIPT_FIELD(position),
               SCRIPT_FIELD(size), SCRIPT_FIELD(childGraphics), SCRIPT_CTOR(), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update), SCRIPT_METHOD(IsShown),
               SCRIPT_METHOD(Show), SCRIPT_METHOD(ShowText), SCRIPT_METHOD(ApplyFade));
