#pragma once
// QuellinEngine.UI.Dropdown ("UI/Dropdown"): a selectable holding a list of options (a text and
// an image each) and the index of the chosen one, shown in a caption. A click or submit opens a
// list cloned from its template beside the control (flipped when it would leave the canvas) over
// a click-away blocker; picking an item sets `value` and closes the list, which fades out and is
// destroyed 0.15 s later. The creation and removal steps are virtual so that subclasses can pool
// or decorate the objects.
//
//     quality->RemoveAllOptions();
//     quality->AppendOptions(texts);                  // "Low", "Medium", "High"
//     quality->set_value(2);                          // raises onValueChanged(2)
//     quality->get_onValueChanged()->AddListener(scriptrt::Bind<&Settings::SetQuality>(settings));
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Events/PersistentEvent.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Core/Tweens.h"

namespace QuellinEngine
{
class Canvas;
class Sprite;
} // namespace QuellinEngine

namespace QuellinEngine::UI
{
class Image;
class Text;
class Toggle;

class OptionEntry : public System::Object
{
    SCRIPT_CLASS(OptionEntry, System::Object);

public:
    void ctor() {}
    void ctor(Ref<System::String> text) { m_Text = text; }
    void ctor(Ref<Sprite> image) { m_Image = image; }
    void ctor(Ref<System::String> text, Ref<Sprite> image)
    {
        m_Text = text;
        m_Image = image;
    }

    Ref<System::String> get_text() { return m_Text; }
    void set_text(Ref<System::String> value) { m_Text = value; }
    Ref<Sprite> get_image() { return m_Image; }
    void set_image(Ref<Sprite> value) { m_Image = value; }

private:
    friend struct scriptrt::Reflect<OptionEntry>;
    Ref<System::String> m_Text;
    Ref<Sprite> m_Image;
};

class OptionEntryList : public System::Object
{
    SCRIPT_CLASS(OptionEntryList, System::Object);

public:
    using EntryList = System::Collections::Generic::List<Ref<OptionEntry>>;
    void ctor() { m_Options = EntryList::New(); }
    Ref<EntryList> get_options() { return m_Options; }
    void set_options(Ref<EntryList> value) { m_Options = value; }

private:
    friend struct scriptrt::Reflect<OptionEntryList>;
    Ref<EntryList> m_Options;
};

class DropdownValueEvent : public Events::PersistentEvent1<int32_t>
{
    SCRIPT_CLASS(DropdownValueEvent, Events::PersistentEvent1<int32_t>);
};

// On the item template's toggle: the item's label, icon, rect and toggle; it selects itself
// when the pointer enters and closes its drop-down on cancel.
class DropdownListItem : public CodeBehaviour,
                         public EventSystems::IPointerEnterReceiver,
                         public EventSystems::ICancelReceiver
{
    SCRIPT_CLASS(DropdownListItem, CodeBehaviour);

public:
    Ref<Text> get_text() { return m_Text; }
    void set_text(Ref<Text> value) { m_Text = value; }
    Ref<Image> get_image() { return m_Image; }
    void set_image(Ref<Image> value) { m_Image = value; }
    Ref<RectTransform> get_rectTransform() { return m_RectTransform; }
    void set_rectTransform(Ref<RectTransform> value) { m_RectTransform = value; }
    Ref<Toggle> get_toggle() { return m_Toggle; }
    void set_toggle(Ref<Toggle> value) { m_Toggle = value; }

    void ReceivePointerEnter(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveCancel(Ref<EventSystems::UIEventInfo> eventInfo) override;

private:
    friend struct scriptrt::Reflect<DropdownListItem>;
    Ref<Text> m_Text;
    Ref<Image> m_Image;
    Ref<RectTransform> m_RectTransform;
    Ref<Toggle> m_Toggle;
};

class Dropdown : public Selectable,
                 public EventSystems::IPointerClickReceiver,
                 public EventSystems::ISubmitReceiver,
                 public EventSystems::ICancelReceiver
{
    SCRIPT_CLASS(Dropdown, Selectable);

public:
    using EntryList = OptionEntryList::EntryList;
    using ItemList = System::Collections::Generic::List<Ref<DropdownListItem>>;
    using TextList = System::Collections::Generic::List<Ref<System::String>>;
    using SpriteList = System::Collections::Generic::List<Ref<Sprite>>;
    struct Statics
    {
        Ref<OptionEntry> s_NoOptionData;
    };
    static Statics& S();

    // The fixed names and timing of the list.
    static constexpr const char* kListName = "Dropdown List";
    static constexpr const char* kBlockerName = "Blocker";
    static constexpr int32_t kListSortingOrder = 30000;
    static constexpr float kFadeSeconds = 0.15f;

    void ctor();

    // Shown when there are no options: no text, no image.
    static Ref<OptionEntry> get_noOptionEntry();

    Ref<RectTransform> get_listTemplate() { return m_Template; }
    // A new template is validated before the next open.
    void set_listTemplate(Ref<RectTransform> value);
    Ref<Text> get_captionLabel() { return m_CaptionText; }
    void set_captionLabel(Ref<Text> value);
    Ref<Image> get_captionIcon() { return m_CaptionImage; }
    void set_captionIcon(Ref<Image> value);
    Ref<Text> get_itemLabel() { return m_ItemText; }
    void set_itemLabel(Ref<Text> value);
    Ref<Image> get_itemIcon() { return m_ItemImage; }
    void set_itemIcon(Ref<Image> value);
    Ref<EntryList> get_options() { return m_Options->get_options(); }
    void set_options(Ref<EntryList> value);
    int32_t get_value() { return m_Value; }
    // Clamped to the options; raises onValueChanged. In play, an equal value or no options do
    // nothing.
    void set_value(int32_t value);
    Ref<DropdownValueEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<DropdownValueEvent> value) { m_OnValueChanged = value; }
    bool get_templateValid() { return validTemplate; }
    bool get_isListOpen();
    Ref<GameObject> get_listObject() { return m_Dropdown; }
    Ref<GameObject> get_blocker() { return m_Blocker; }
    Ref<ItemList> get_listItems() { return m_Items; }

    void AppendOptions(Ref<EntryList> entries);
    void AppendOptions(Ref<TextList> texts);
    void AppendOptions(Ref<SpriteList> sprites);
    void RemoveAllOptions();
    void RefreshCaption();

    void ReceivePointerClick(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveSubmit(Ref<EventSystems::UIEventInfo> eventInfo) override;
    void ReceiveCancel(Ref<EventSystems::UIEventInfo> eventInfo) override;
    virtual Ref<GameObject> SpawnBlocker(Ref<Canvas> rootCanvas);
    virtual void RemoveBlocker(Ref<GameObject> blocker);
    virtual Ref<GameObject> CreateListObject(Ref<GameObject> listTemplate);
    virtual void DestroyListObject(Ref<GameObject> list);
    virtual Ref<DropdownListItem> SpawnItem(Ref<DropdownListItem> itemTemplate);
    virtual void RemoveItem(Ref<DropdownListItem> item) {}

    void OpenList();
    void CloseList();
    bool ValidateTemplate();
    void OnItemToggled(Ref<Toggle> toggle);

    // The component T on `object`, added when there is none.
    template<class T>
    static Ref<T> FindOrAddComponent(Ref<GameObject> object)
    {
        Ref<T> found = object->GetComponent<T>();
        if (!EventSystems::Alive(found))
            found = object->AddComponent<T>();
        return found;
    }

    void Awake() override;

private:
    friend struct scriptrt::Reflect<Dropdown>;
    Ref<DropdownListItem> AddListItem(Ref<OptionEntry> option, Ref<DropdownListItem> itemTemplate);
    void FadeList(float duration, float alpha);
    void FadeList(float duration, float start, float end);
    void SetListAlpha(float alpha);
    Ref<System::Collections::IEnumerator> DestroyListAfterDelay(float delay);
    void DestroyListNow();

    Ref<RectTransform> m_Template;
    Ref<Text> m_CaptionText;
    Ref<Image> m_CaptionImage;
    Ref<Text> m_ItemText;
    Ref<Image> m_ItemImage;
    int32_t m_Value;
    Ref<OptionEntryList> m_Options;
    Ref<DropdownValueEvent> m_OnValueChanged;

    Ref<GameObject> m_Dropdown;
    Ref<GameObject> m_Blocker;
    Ref<ItemList> m_Items;
    Ref<TweenCoroutineRunner<FloatTween>> m_AlphaTweenRunner;
    bool validTemplate;
};
} // namespace QuellinEngine::UI
