#include "Game/DataBinding/ViewBindings.h"

#include "Game/DataBinding/ColourText.h"
#include "Game/DataBinding/ObservableList.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Texture.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Box.h"
#include "scriptrt/Convert.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;
namespace UI = QuellinEngine::UI;

namespace
{
// The bool a value stands for: a bool itself, else whether there is a value.
bool Truth(Ref<System::Object> value)
{
    if (value == nullptr)
        return false;
    if (value->GetClassInfo() == scriptrt::ClassOf<bool>())
        return scriptrt::Unbox<bool>(value);
    return true;
}

template<class T, class B>
Ref<T> TargetOr(B* binding, Ref<T> target)
{
    return target != nullptr ? target : binding->template GetComponent<T>();
}

// Sets `applying` for the length of a scope, so the control's change event does not write the
// model's own value back to it.
struct Applying
{
    bool& flag;
    explicit Applying(bool& f) : flag(f) { flag = true; }
    ~Applying() { flag = false; }
};
} // namespace

void TextBinding::ApplyValue(Ref<System::Object> value)
{
    Ref<UI::Text> text = TargetOr(this, Target);
    if (text != nullptr)
        text->set_text(value == nullptr ? String::Empty() : value->ToString());
}

void ActiveBinding::ApplyValue(Ref<System::Object> value)
{
    Ref<QuellinEngine::GameObject> target = Target != nullptr ? Target : get_gameObject();
    target->SetActive(Truth(value) != Invert);
}

void InteractableBinding::ApplyValue(Ref<System::Object> value)
{
    Ref<UI::Selectable> target = TargetOr(this, Target);
    if (target != nullptr)
        target->set_interactable(Truth(value));
}

void ColourBinding::ApplyValue(Ref<System::Object> value)
{
    Ref<UI::Graphic> target = TargetOr(this, Target);
    if (target == nullptr || value == nullptr)
        return;
    if (value->GetClassInfo() == scriptrt::ClassOf<QuellinEngine::Color>())
        target->set_color(scriptrt::Unbox<QuellinEngine::Color>(value));
    else if (value->GetClassInfo() == scriptrt::ClassOf<QuellinEngine::Color32>())
        target->set_color(QuellinEngine::Color(scriptrt::Unbox<QuellinEngine::Color32>(value)));
    else if (auto text = scriptrt::As<String>(value); text != nullptr)
        target->set_color(ColourText::FromHex(text));
}

void ImageBinding::ApplyValue(Ref<System::Object> value)
{
    if (auto raw = TargetOr(this, RawTarget); raw != nullptr)
    {
        raw->set_texture(scriptrt::As<QuellinEngine::Texture>(value));
        return;
    }
    if (auto image = TargetOr(this, Target); image != nullptr)
        image->set_sprite(scriptrt::As<QuellinEngine::Sprite>(value));
}

// ---- Two-way bindings ----

void ToggleBinding::Start()
{
    PropertyBinding::Start();
    if (auto toggle = TargetOr(this, Target); toggle != nullptr)
        toggle->get_onValueChanged()->AddListener(scriptrt::Bind<&ToggleBinding::OnControlChanged>(this));
}

void ToggleBinding::OnDestroy()
{
    if (auto toggle = TargetOr(this, Target); toggle != nullptr)
        toggle->get_onValueChanged()->RemoveListener(scriptrt::Bind<&ToggleBinding::OnControlChanged>(this));
    PropertyBinding::OnDestroy();
}

void ToggleBinding::ApplyValue(Ref<System::Object> value)
{
    Ref<UI::Toggle> toggle = TargetOr(this, Target);
    if (toggle == nullptr)
        return;
    Applying guard(applying);
    toggle->set_isOn(Truth(value));
}

void ToggleBinding::OnControlChanged(bool value)
{
    if (!applying)
        SetSourceValue(scriptrt::Box(value));
}

void SliderBinding::Start()
{
    PropertyBinding::Start();
    if (auto slider = TargetOr(this, Target); slider != nullptr)
        slider->get_onValueChanged()->AddListener(scriptrt::Bind<&SliderBinding::OnControlChanged>(this));
}

void SliderBinding::OnDestroy()
{
    if (auto slider = TargetOr(this, Target); slider != nullptr)
        slider->get_onValueChanged()->RemoveListener(scriptrt::Bind<&SliderBinding::OnControlChanged>(this));
    PropertyBinding::OnDestroy();
}

void SliderBinding::ApplyValue(Ref<System::Object> value)
{
    Ref<UI::Slider> slider = TargetOr(this, Target);
    if (slider == nullptr || value == nullptr)
        return;
    Applying guard(applying);
    slider->set_value(System::Convert::ToSingle(value));
}

void SliderBinding::OnControlChanged(float value)
{
    if (!applying)
        SetSourceValue(scriptrt::Box(value));
}

void DropdownBinding::Start()
{
    PropertyBinding::Start();
    if (auto dropdown = TargetOr(this, Target); dropdown != nullptr)
        dropdown->get_onValueChanged()->AddListener(scriptrt::Bind<&DropdownBinding::OnControlChanged>(this));
}

void DropdownBinding::OnDestroy()
{
    if (auto dropdown = TargetOr(this, Target); dropdown != nullptr)
        dropdown->get_onValueChanged()->RemoveListener(scriptrt::Bind<&DropdownBinding::OnControlChanged>(this));
    PropertyBinding::OnDestroy();
}

void DropdownBinding::ApplyValue(Ref<System::Object> value)
{
    Ref<UI::Dropdown> dropdown = TargetOr(this, Target);
    if (dropdown == nullptr || value == nullptr)
        return;
    Applying guard(applying);
    dropdown->set_value(System::Convert::ToInt32(value));
    // A value equal to the control's own changes nothing in the control, whose caption would stay
    // as authored (empty in a fresh scene): the caption shows the bound value either way.
    dropdown->RefreshCaption();
}

void DropdownBinding::OnControlChanged(int32_t value)
{
    if (!applying)
        SetSourceValue(scriptrt::Box(value));
}

void InputFieldBinding::Start()
{
    PropertyBinding::Start();
    if (auto field = TargetOr(this, Target); field != nullptr)
    {
        field->get_onEditEnd()->AddListener(scriptrt::Bind<&InputFieldBinding::OnEditEnded>(this));
        field->get_onValueChanged()->AddListener(scriptrt::Bind<&InputFieldBinding::OnTextChanged>(this));
    }
}

void InputFieldBinding::OnDestroy()
{
    if (auto field = TargetOr(this, Target); field != nullptr)
    {
        field->get_onEditEnd()->RemoveListener(scriptrt::Bind<&InputFieldBinding::OnEditEnded>(this));
        field->get_onValueChanged()->RemoveListener(scriptrt::Bind<&InputFieldBinding::OnTextChanged>(this));
    }
    PropertyBinding::OnDestroy();
}

void InputFieldBinding::ApplyValue(Ref<System::Object> value)
{
    Ref<UI::InputField> field = TargetOr(this, Target);
    if (field == nullptr)
        return;
    Applying guard(applying);
    field->set_text(value == nullptr ? String::Empty() : value->ToString());
}

void InputFieldBinding::OnEditEnded(Ref<String> text)
{
    if (!applying)
        SetSourceValue(Ref<System::Object>(text));
}

void InputFieldBinding::OnTextChanged(Ref<String> text)
{
    if (WriteWhileTyping && !applying)
        SetSourceValue(Ref<System::Object>(text));
}

// ---- Lists ----

Ref<ListBinding::Entries> ListBinding::get_Entries()
{
    if (entries == nullptr)
    {
        entries = Entries::New();
        elements = Elements::New();
    }
    return entries;
}

void ListBinding::ApplyValue(Ref<System::Object> value)
{
    // The list already followed: its own events keep the entries.
    if (value != nullptr && followed != nullptr && value.object() == followed.object())
        return;
    Follow(nullptr);
    ClearEntries();
    if (value == nullptr)
        return;
    if (auto list = scriptrt::As<IObservableList>(value); list != nullptr)
    {
        Follow(list);
        auto items = list->ItemsAsObjects();
        for (int32_t i = 0; i < items->get_Length(); ++i)
            AddEntry((*items)[i], i);
        return;
    }
    auto array = scriptrt::As<System::Array>(value);
    if (array == nullptr)
    {
        // Any other collection (a list of records, say) shows as it is now; only an observable
        // list keeps its entries up to date. A text is no list of entries.
        auto enumerable = scriptrt::As<System::Collections::IEnumerable>(value);
        if (enumerable == nullptr || scriptrt::As<System::String>(value) != nullptr)
            return;
        auto items = enumerable->GetBoxedEnumerator();
        for (int32_t i = 0; items->MoveNext(); ++i)
            AddEntry(items->get_Current(), i);
        return;
    }
    const bool references = !Ref<System::Type>(scriptrt::ClassGetTypeObject(array->ElementClass()))->get_IsValueType();
    for (int32_t i = 0; i < array->get_Length(); ++i)
    {
        Ref<System::Object> element =
            references ? Ref<System::Object>(*static_cast<System::Object**>(array->ElementAddress(i))) : nullptr;
        AddEntry(element, i);
    }
}

void ListBinding::Follow(Ref<IObservableList> list)
{
    if (followed != nullptr)
    {
        followed->remove_ItemAddedAny(scriptrt::Bind<&ListBinding::OnItemAdded>(this));
        followed->remove_ItemRemovedAny(scriptrt::Bind<&ListBinding::OnItemRemoved>(this));
        followed->remove_Cleared(scriptrt::Bind<&ListBinding::OnCleared>(this));
    }
    followed = list;
    if (list != nullptr)
    {
        list->add_ItemAddedAny(scriptrt::Bind<&ListBinding::OnItemAdded>(this));
        list->add_ItemRemovedAny(scriptrt::Bind<&ListBinding::OnItemRemoved>(this));
        list->add_Cleared(scriptrt::Bind<&ListBinding::OnCleared>(this));
    }
}

void ListBinding::ClearEntries()
{
    get_Entries();
    for (const Ref<QuellinEngine::GameObject>& entry : *entries)
        if (entry != nullptr)
            QuellinEngine::Object::Destroy(entry);
    entries->Clear();
    elements->Clear();
}

void ListBinding::AddEntry(Ref<System::Object> element, int32_t index)
{
    if (EntryPrefab == nullptr)
        return;
    Ref<QuellinEngine::Transform> parent = Container != nullptr ? Container : get_transform();
    // The entry keeps the prefab's local pose: the generic Instantiate with a parent keeps the
    // world pose, which under a scaled canvas would undo the canvas's scale on every entry.
    auto entry = QuellinEngine::Object::Instantiate(EntryPrefab, parent, false);
    entry->SetActive(true);
    get_Entries();
    index = index < 0 || index > entries->get_Count() ? entries->get_Count() : index;
    entries->Insert(index, entry);
    elements->Insert(index, element);
    entry->get_transform()->SetSiblingIndex(index);
    if (auto context = entry->GetComponent<BindingContext>(); context != nullptr)
    {
        if (context->Mode == BindingContextMode::None)
            context->Mode = BindingContextMode::TypeOnly;
        context->SetModel(element);
    }
}

void ListBinding::OnItemAdded(Ref<System::Object> item)
{
    // The element's place in the list, for an insertion: the first position whose element is not
    // yet shown at that index.
    auto items = followed == nullptr ? nullptr : followed->ItemsAsObjects();
    int32_t index = -1;
    if (items != nullptr)
        for (int32_t i = 0; i < items->get_Length(); ++i)
        {
            const bool shown = i < elements->get_Count() && elements->get_Item(i).object() == (*items)[i].object();
            if (!shown && (*items)[i].object() == item.object())
            {
                index = i;
                break;
            }
        }
    AddEntry(item, index);
}

void ListBinding::OnItemRemoved(Ref<System::Object> item)
{
    get_Entries();
    for (int32_t i = 0; i < elements->get_Count(); ++i)
        if (elements->get_Item(i).object() == item.object() ||
            (item != nullptr && elements->get_Item(i) != nullptr && elements->get_Item(i)->Equals(item)))
        {
            QuellinEngine::Object::Destroy(entries->get_Item(i));
            entries->RemoveAt(i);
            elements->RemoveAt(i);
            return;
        }
}

void ListBinding::OnCleared()
{
    ClearEntries();
}

void ListBinding::OnDestroy()
{
    Follow(nullptr);
    PropertyBinding::OnDestroy();
}
} // namespace Game

SCRIPT_REFLECT(Game::InputFieldBinding, "Game", SCRIPT_FIELD(Target), SCRIPT_FIELD(WriteWhileTyping),
               SCRIPT_PRIVATE_FIELD(applying), SCRIPT_METHOD(ApplyValue), SCRIPT_METHOD(OnEditEnded),
               SCRIPT_METHOD(OnTextChanged), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnDestroy));
SCRIPT_REFLECT(Game::ListBinding, "Game", SCRIPT_FIELD(EntryPrefab), SCRIPT_FIELD(Container),
               SCRIPT_PRIVATE_FIELD(followed), SCRIPT_PRIVATE_FIELD(entries), SCRIPT_PRIVATE_FIELD(elements),
               SCRIPT_METHOD(ApplyValue), SCRIPT_PROPERTY(Entries), SCRIPT_METHOD(OnItemAdded),
               SCRIPT_METHOD(OnItemRemoved), SCRIPT_METHOD(OnCleared), SCRIPT_METHOD(OnDestroy));
SCRIPT_REFLECT(Game::TextBinding, "Game", SCRIPT_FIELD(Target), SCRIPT_METHOD(ApplyValue));
SCRIPT_REFLECT(Game::ActiveBinding, "Game", SCRIPT_FIELD(Target), SCRIPT_FIELD(Invert), SCRIPT_METHOD(ApplyValue));
SCRIPT_REFLECT(Game::InteractableBinding, "Game", SCRIPT_FIELD(Target), SCRIPT_METHOD(ApplyValue));
SCRIPT_REFLECT(Game::ColourBinding, "Game", SCRIPT_FIELD(Target), SCRIPT_METHOD(ApplyValue));
SCRIPT_REFLECT(Game::ImageBinding, "Game", SCRIPT_FIELD(Target), SCRIPT_FIELD(RawTarget), SCRIPT_METHOD(ApplyValue));
SCRIPT_REFLECT(Game::ToggleBinding, "Game", SCRIPT_FIELD(Target), SCRIPT_PRIVATE_FIELD(applying),
               SCRIPT_METHOD(ApplyValue), SCRIPT_METHOD(OnControlChanged), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(OnDestroy));
SCRIPT_REFLECT(Game::SliderBinding, "Game", SCRIPT_FIELD(Target), SCRIPT_PRIVATE_FIELD(applying),
               SCRIPT_METHOD(ApplyValue), SCRIPT_METHOD(OnControlChanged), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(OnDestroy));
SCRIPT_REFLECT(Game::DropdownBinding, "Game", SCRIPT_FIELD(Target), SCRIPT_PRIVATE_FIELD(applying),
               SCRIPT_METHOD(ApplyValue), SCRIPT_METHOD(OnControlChanged), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(OnDestroy));
