#include "Tests/RenderScenes/Probes/UiValueProbe.h"

#include <cstdio>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Controls/Toggle.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Probes
{
namespace QUI = QuellinEngine::UI;

namespace
{
std::string TwoDecimals(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(value));
    return text;
}
} // namespace

void UiValueProbe::Start()
{
    if (auto button = GetComponent<QUI::Button>(); button != nullptr)
        button->get_onClick()->AddListener(scriptrt::Bind<&UiValueProbe::OnClick>(this));
    else if (auto toggle = GetComponent<QUI::Toggle>(); toggle != nullptr)
        toggle->get_onValueChanged()->AddListener(scriptrt::Bind<&UiValueProbe::OnToggle>(this));
    else if (auto slider = GetComponent<QUI::Slider>(); slider != nullptr)
        slider->get_onValueChanged()->AddListener(scriptrt::Bind<&UiValueProbe::OnFloat>(this));
    else if (auto bar = GetComponent<QUI::Scrollbar>(); bar != nullptr)
        bar->get_onValueChanged()->AddListener(scriptrt::Bind<&UiValueProbe::OnFloat>(this));
    else if (auto dropdown = GetComponent<QUI::Dropdown>(); dropdown != nullptr)
        dropdown->get_onValueChanged()->AddListener(scriptrt::Bind<&UiValueProbe::OnIndex>(this));
    else if (auto field = GetComponent<QUI::InputField>(); field != nullptr)
    {
        field->get_onValueChanged()->AddListener(scriptrt::Bind<&UiValueProbe::OnText>(this));
        field->get_onEditEnd()->AddListener(scriptrt::Bind<&UiValueProbe::OnEditEnd>(this));
    }
}

void UiValueProbe::Update()
{
    ++frames;
    if (finalFrame > 0 && frames == finalFrame)
    {
        const std::string line = "probe: " + get_gameObject()->get_name()->ToUTF8() + " final " + CurrentValue();
        QuellinEngine::Debug::Log(System::String::FromUTF8(line));
    }
}

std::string UiValueProbe::CurrentValue()
{
    if (auto toggle = GetComponent<QUI::Toggle>(); toggle != nullptr)
        return toggle->get_isOn() ? "on" : "off";
    if (auto slider = GetComponent<QUI::Slider>(); slider != nullptr)
        return TwoDecimals(slider->get_value());
    if (auto bar = GetComponent<QUI::Scrollbar>(); bar != nullptr)
        return TwoDecimals(bar->get_value());
    if (auto dropdown = GetComponent<QUI::Dropdown>(); dropdown != nullptr)
        return std::to_string(dropdown->get_value());
    if (auto field = GetComponent<QUI::InputField>(); field != nullptr)
        return field->get_text()->ToUTF8();
    if (auto scroll = GetComponent<QUI::ScrollRect>(); scroll != nullptr)
    {
        const QuellinEngine::Vector2 position = scroll->get_normalizedPosition();
        return TwoDecimals(position.x) + " " + TwoDecimals(position.y);
    }
    return "none";
}

void UiValueProbe::Note(const std::string& value)
{
    ++events;
    const std::string line =
        "probe: " + get_gameObject()->get_name()->ToUTF8() + " #" + std::to_string(events) + " " + value;
    QuellinEngine::Debug::Log(System::String::FromUTF8(line));
}

void UiValueProbe::OnClick()
{
    Note("click");
}

void UiValueProbe::OnToggle(bool on)
{
    Note(on ? "on" : "off");
}

void UiValueProbe::OnFloat(float value)
{
    Note(TwoDecimals(value));
}

void UiValueProbe::OnIndex(int32_t index)
{
    Note(std::to_string(index));
}

void UiValueProbe::OnText(scriptrt::Ref<System::String> text)
{
    Note(text.object() == nullptr ? std::string() : text->ToUTF8());
}

void UiValueProbe::OnEditEnd(scriptrt::Ref<System::String> text)
{
    const std::string line = "probe: " + get_gameObject()->get_name()->ToUTF8() + " end-edit " +
                             (text.object() == nullptr ? std::string() : text->ToUTF8());
    QuellinEngine::Debug::Log(System::String::FromUTF8(line));
}
} // namespace Probes

SCRIPT_REFLECT(Probes::UiValueProbe, "Probes", SCRIPT_FIELD(finalFrame), SCRIPT_PRIVATE_FIELD(events),
               SCRIPT_PRIVATE_FIELD(frames), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update), SCRIPT_METHOD(OnClick),
               SCRIPT_METHOD(OnToggle), SCRIPT_METHOD(OnFloat), SCRIPT_METHOD(OnIndex), SCRIPT_METHOD(OnText),
               SCRIPT_METHOD(OnEditEnd));
