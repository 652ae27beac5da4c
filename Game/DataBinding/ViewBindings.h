#pragma once
// The concrete property bindings of the menus: each shows one model member on one control and,
// for the controls a player changes, writes the control's new value back to the model. Every one
// shows the model's value as soon as it receives a model. A null target means the component of
// that kind on the binding's own object.
//
//     TextBinding        Text.text = the value's text ("" for null)
//     ActiveBinding      GameObject active = the bool value (any other non-null value: true), Invert flips
//     InteractableBinding  Selectable.interactable = the bool value
//     ColourBinding      Graphic.color = a Color, a Color32 or a "RRGGBB" text
//     ImageBinding       Image.sprite = a Sprite, or RawImage.texture = a Texture
//     ToggleBinding      Toggle.isOn <-> bool      SliderBinding  Slider.value <-> float
//     DropdownBinding    Dropdown.value <-> int
//     InputFieldBinding  InputField.text <-> text, written back when an edit ends (and, with
//                        WriteWhileTyping, at every change of the text)
//     ListBinding        one copy of EntryPrefab under Container per element of an ObservableList
//                        (following its additions, insertions, removals and clearing), of an
//                        array or of another collection as it is when bound; each copy's BindingContext receives its
//                        element through SetModel (a context left in mode None is switched to TypeOnly, which keeps it)
//
// A write-back is skipped while the binding itself is putting the model's value on the control.
#include "Game/DataBinding/Bindings.h"

namespace QuellinEngine::UI
{
class Text;
class Graphic;
class Image;
class RawImage;
class Selectable;
class Toggle;
class Slider;
class Dropdown;
class InputField;
} // namespace QuellinEngine::UI

namespace QuellinEngine
{
class Transform;
}

namespace Game
{
class TextBinding : public PropertyBinding
{
    SCRIPT_CLASS(TextBinding, PropertyBinding);

public:
    Ref<QuellinEngine::UI::Text> Target;
    void ApplyValue(Ref<System::Object> value) override;

protected:
    void AfterModelChange() override { Refresh(); }
};

class ActiveBinding : public PropertyBinding
{
    SCRIPT_CLASS(ActiveBinding, PropertyBinding);

public:
    Ref<QuellinEngine::GameObject> Target;
    bool Invert;
    void ApplyValue(Ref<System::Object> value) override;

protected:
    void AfterModelChange() override { Refresh(); }
};

class InteractableBinding : public PropertyBinding
{
    SCRIPT_CLASS(InteractableBinding, PropertyBinding);

public:
    Ref<QuellinEngine::UI::Selectable> Target;
    void ApplyValue(Ref<System::Object> value) override;

protected:
    void AfterModelChange() override { Refresh(); }
};

class ColourBinding : public PropertyBinding
{
    SCRIPT_CLASS(ColourBinding, PropertyBinding);

public:
    Ref<QuellinEngine::UI::Graphic> Target;
    void ApplyValue(Ref<System::Object> value) override;

protected:
    void AfterModelChange() override { Refresh(); }
};

class ImageBinding : public PropertyBinding
{
    SCRIPT_CLASS(ImageBinding, PropertyBinding);

public:
    Ref<QuellinEngine::UI::Image> Target;
    Ref<QuellinEngine::UI::RawImage> RawTarget;
    void ApplyValue(Ref<System::Object> value) override;

protected:
    void AfterModelChange() override { Refresh(); }
};

class ToggleBinding : public PropertyBinding
{
    SCRIPT_CLASS(ToggleBinding, PropertyBinding);

public:
    Ref<QuellinEngine::UI::Toggle> Target;
    void ApplyValue(Ref<System::Object> value) override;
    void OnControlChanged(bool value);
    void Start();
    void OnDestroy();

protected:
    void AfterModelChange() override { Refresh(); }

private:
    bool applying;
};

class SliderBinding : public PropertyBinding
{
    SCRIPT_CLASS(SliderBinding, PropertyBinding);

public:
    Ref<QuellinEngine::UI::Slider> Target;
    void ApplyValue(Ref<System::Object> value) override;
    void OnControlChanged(float value);
    void Start();
    void OnDestroy();

protected:
    void AfterModelChange() override { Refresh(); }

private:
    bool applying;
};

class DropdownBinding : public PropertyBinding
{
    SCRIPT_CLASS(DropdownBinding, PropertyBinding);

public:
    Ref<QuellinEngine::UI::Dropdown> Target;
    void ApplyValue(Ref<System::Object> value) override;
    void OnControlChanged(int32_t value);
    void Start();
    void OnDestroy();

protected:
    void AfterModelChange() override { Refresh(); }

private:
    bool applying;
};

class InputFieldBinding : public PropertyBinding
{
    SCRIPT_CLASS(InputFieldBinding, PropertyBinding);

public:
    Ref<QuellinEngine::UI::InputField> Target;
    bool WriteWhileTyping;
    void ApplyValue(Ref<System::Object> value) override;
    void OnEditEnded(Ref<System::String> text);
    void OnTextChanged(Ref<System::String> text);
    void Start();
    void OnDestroy();

protected:
    void AfterModelChange() override { Refresh(); }

private:
    bool applying;
};

class IObservableList;

class ListBinding : public PropertyBinding
{
    SCRIPT_CLASS(ListBinding, PropertyBinding);

public:
    using Entries = System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>;
    using Elements = System::Collections::Generic::List<Ref<System::Object>>;

    Ref<QuellinEngine::GameObject> EntryPrefab;
    Ref<QuellinEngine::Transform> Container;
    void ApplyValue(Ref<System::Object> value) override;
    // The entries in element order.
    Ref<Entries> get_Entries();
    void OnItemAdded(Ref<System::Object> item);
    void OnItemRemoved(Ref<System::Object> item);
    void OnCleared();
    void OnDestroy();

protected:
    void AfterModelChange() override { Refresh(); }

private:
    void Follow(Ref<IObservableList> list);
    void ClearEntries();
    void AddEntry(Ref<System::Object> element, int32_t index);

    Ref<IObservableList> followed;
    Ref<Entries> entries;
    Ref<Elements> elements;
};
} // namespace Game
