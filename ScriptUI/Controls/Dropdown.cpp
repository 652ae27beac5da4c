#include "ScriptUI/Controls/Dropdown.h"

#include "ScriptAPI/Application.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/GraphicRaycaster.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "ScriptUI/EventSystems/EventSystem.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
using EventSystems::Alive;
using EventSystems::EventSystem;

void DropdownListItem::ReceivePointerEnter(Ref<EventSystems::PointerEventInfo> eventInfo)
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (Alive(system))
        system->SetSelectedGameObject(get_gameObject());
}

void DropdownListItem::ReceiveCancel(Ref<EventSystems::UIEventInfo> eventInfo)
{
    Ref<Dropdown> dropdown = GetComponentInParent<Dropdown>();
    if (Alive(dropdown))
        dropdown->CloseList();
}

Dropdown::Statics& Dropdown::S()
{
    static Statics statics;
    return statics;
}

Ref<OptionEntry> Dropdown::get_noOptionEntry()
{
    Ref<OptionEntry>& entry = S().s_NoOptionData;
    if (entry.object() == nullptr)
        entry = OptionEntry::New();
    return entry;
}

void Dropdown::ctor()
{
    Selectable::ctor();
    m_Value = 0;
    m_Options = OptionEntryList::New();
    m_OnValueChanged = DropdownValueEvent::New();
    m_Items = ItemList::New();
    validTemplate = false;
}

void Dropdown::set_listTemplate(Ref<RectTransform> value)
{
    m_Template = value;
    // A replaced template has not been checked: cloning it unchecked could open a broken list.
    validTemplate = false;
    RefreshCaption();
}

void Dropdown::set_captionLabel(Ref<Text> value)
{
    m_CaptionText = value;
    RefreshCaption();
}

void Dropdown::set_captionIcon(Ref<Image> value)
{
    m_CaptionImage = value;
    RefreshCaption();
}

void Dropdown::set_itemLabel(Ref<Text> value)
{
    m_ItemText = value;
    RefreshCaption();
}

void Dropdown::set_itemIcon(Ref<Image> value)
{
    m_ItemImage = value;
    RefreshCaption();
}

void Dropdown::set_options(Ref<EntryList> value)
{
    m_Options->set_options(value);
    RefreshCaption();
}

void Dropdown::set_value(int32_t value)
{
    const int32_t count = get_options()->get_Count();
    if (Application::get_isPlaying() && (value == m_Value || count == 0))
        return;
    m_Value = value < 0 ? 0 : (value > count - 1 ? count - 1 : value);
    if (m_Value < 0)
        m_Value = 0; // no options while editing
    RefreshCaption();
    if (m_OnValueChanged.object() != nullptr)
        m_OnValueChanged->Invoke(m_Value);
}

bool Dropdown::get_isListOpen()
{
    return Alive(m_Dropdown);
}

void Dropdown::AppendOptions(Ref<EntryList> entries)
{
    get_options()->AddRange(entries);
    RefreshCaption();
}

void Dropdown::AppendOptions(Ref<TextList> texts)
{
    for (int32_t i = 0; i < texts->get_Count(); ++i)
        get_options()->Add(OptionEntry::New(texts->get_Item(i)));
    RefreshCaption();
}

void Dropdown::AppendOptions(Ref<SpriteList> sprites)
{
    for (int32_t i = 0; i < sprites->get_Count(); ++i)
        get_options()->Add(OptionEntry::New(sprites->get_Item(i)));
    RefreshCaption();
}

void Dropdown::RemoveAllOptions()
{
    get_options()->Clear();
    RefreshCaption();
}

void Dropdown::RefreshCaption()
{
    Ref<OptionEntry> entry = get_noOptionEntry();
    Ref<EntryList> options = get_options();
    const int32_t count = options->get_Count();
    if (count > 0)
        entry = options->get_Item(m_Value < 0 ? 0 : (m_Value > count - 1 ? count - 1 : m_Value));
    if (Alive(m_CaptionText))
    {
        if (entry.object() != nullptr && entry->get_text().object() != nullptr)
            m_CaptionText->set_text(entry->get_text());
        else
            m_CaptionText->set_text(""_s);
    }
    if (Alive(m_CaptionImage))
    {
        m_CaptionImage->set_sprite(entry.object() != nullptr ? entry->get_image() : nullptr);
        m_CaptionImage->set_enabled(Alive(m_CaptionImage->get_sprite()));
    }
}

void Dropdown::Awake()
{
    Selectable::Awake();
    m_AlphaTweenRunner = scriptrt::Make<TweenCoroutineRunner<FloatTween>>();
    m_AlphaTweenRunner->Bind(Ref<CodeBehaviour>(this));
    if (Alive(m_CaptionImage))
        m_CaptionImage->set_enabled(Alive(m_CaptionImage->get_sprite()));
    if (Alive(m_Template))
        m_Template->get_gameObject()->SetActive(false);
    // A loaded drop-down's caption is whatever text its object was saved with: it shows the stored
    // value's option from the start, not only once another value is chosen.
    RefreshCaption();
}

void Dropdown::ReceivePointerClick(Ref<EventSystems::PointerEventInfo> eventInfo)
{
    OpenList();
}

void Dropdown::ReceiveSubmit(Ref<EventSystems::UIEventInfo> eventInfo)
{
    OpenList();
}

void Dropdown::ReceiveCancel(Ref<EventSystems::UIEventInfo> eventInfo)
{
    CloseList();
}

bool Dropdown::ValidateTemplate()
{
    validTemplate = false;
    if (!Alive(m_Template))
    {
        Debug::LogError("The dropdown template is not assigned. The template needs to be assigned and must have a "
                        "child GameObject with a Toggle component serving as the item."_s,
                        Ref<QuellinEngine::Object>(this));
        return false;
    }
    Ref<GameObject> templateObject = m_Template->get_gameObject();
    templateObject->SetActive(true);
    Ref<Toggle> itemToggle = m_Template->GetComponentInChildren<Toggle>();
    validTemplate = true;
    Ref<QuellinEngine::Object> context(m_Template);
    if (!Alive(itemToggle) || itemToggle->get_transform().get() == m_Template.get())
    {
        validTemplate = false;
        Debug::LogError("The dropdown template is not valid. The template must have a child GameObject with a "
                        "Toggle component serving as the item."_s,
                        context);
    }
    else if (scriptrt::As<RectTransform>(itemToggle->get_transform()->get_parent()).object() == nullptr)
    {
        validTemplate = false;
        Debug::LogError("The dropdown template is not valid. The child GameObject with a Toggle component (the "
                        "item) must have a RectTransform on its parent."_s,
                        context);
    }
    else if (Alive(m_ItemText) && !m_ItemText->get_transform()->IsChildOf(itemToggle->get_transform()))
    {
        validTemplate = false;
        Debug::LogError("The dropdown template is not valid. The Item Text must be on the item GameObject or "
                        "children of it."_s,
                        context);
    }
    else if (Alive(m_ItemImage) && !m_ItemImage->get_transform()->IsChildOf(itemToggle->get_transform()))
    {
        validTemplate = false;
        Debug::LogError("The dropdown template is not valid. The Item Image must be on the item GameObject or "
                        "children of it."_s,
                        context);
    }
    if (!validTemplate)
    {
        templateObject->SetActive(false);
        return false;
    }
    Ref<DropdownListItem> item = itemToggle->get_gameObject()->AddComponent<DropdownListItem>();
    item->set_text(m_ItemText);
    item->set_image(m_ItemImage);
    item->set_toggle(itemToggle);
    item->set_rectTransform(scriptrt::As<RectTransform>(itemToggle->get_transform()));
    Ref<Canvas> listCanvas = FindOrAddComponent<Canvas>(templateObject);
    listCanvas->set_overrideSorting(true);
    listCanvas->set_sortingOrder(kListSortingOrder);
    FindOrAddComponent<GraphicRaycaster>(templateObject);
    FindOrAddComponent<CanvasGroup>(templateObject);
    templateObject->SetActive(false);
    validTemplate = true;
    return true;
}

void Dropdown::OpenList()
{
    if (!IsActive() || !IsInteractionAllowed() || Alive(m_Dropdown))
        return;
    if (!validTemplate && !ValidateTemplate())
        return;
    Ref<Canvas> rootCanvas;
    for (Ref<Transform> level = get_transform(); level.object() != nullptr; level = level->get_parent())
    {
        Ref<Canvas> found = level->GetComponent<Canvas>();
        if (Alive(found) && found->get_isActiveAndEnabled())
        {
            rootCanvas = found;
            break;
        }
    }
    if (!Alive(rootCanvas))
        return;

    Ref<GameObject> templateObject = m_Template->get_gameObject();
    templateObject->SetActive(true);
    m_Dropdown = CreateListObject(templateObject);
    m_Dropdown->set_name(System::String::FromUTF8(kListName));
    m_Dropdown->SetActive(true);
    Ref<RectTransform> listRect = scriptrt::As<RectTransform>(m_Dropdown->get_transform());
    listRect->SetParent(m_Template->get_parent(), false);

    Ref<DropdownListItem> itemTemplate = m_Dropdown->GetComponentInChildren<DropdownListItem>();
    Ref<RectTransform> content = scriptrt::As<RectTransform>(itemTemplate->get_rectTransform()->get_parent());
    itemTemplate->get_rectTransform()->get_gameObject()->SetActive(true);

    const Rect contentRect = content->get_rect();
    const Rect itemRect = itemTemplate->get_rectTransform()->get_rect();
    const float itemY = itemTemplate->get_rectTransform()->get_localPosition().y;
    const float offsetMinY = itemRect.get_yMin() - contentRect.get_yMin() + itemY;
    const float offsetMaxY = itemRect.get_yMax() - contentRect.get_yMax() + itemY;
    const float itemHeight = itemRect.get_height();

    m_Items->Clear();
    Ref<Toggle> previous;
    Ref<EntryList> options = get_options();
    for (int32_t i = 0; i < options->get_Count(); ++i)
    {
        Ref<DropdownListItem> item = AddListItem(options->get_Item(i), itemTemplate);
        if (!Alive(item))
            continue;
        Ref<Toggle> toggle = item->get_toggle();
        toggle->set_isOn(i == m_Value);
        Dropdown* self = this;
        Toggle* raw = toggle.get();
        toggle->get_onValueChanged()->AddListener(
            scriptrt::Lambda([self, raw](bool) { self->OnItemToggled(Ref<Toggle>(raw)); }));
        if (toggle->get_isOn())
            toggle->Select();
        if (previous.object() != nullptr)
        {
            Navigation before = previous->get_navigation();
            Navigation now = toggle->get_navigation();
            before.set_mode(NavigationMode::Explicit);
            now.set_mode(NavigationMode::Explicit);
            before.set_selectOnDown(toggle);
            before.set_selectOnRight(toggle);
            now.set_selectOnUp(previous);
            now.set_selectOnLeft(previous);
            previous->set_navigation(before);
            toggle->set_navigation(now);
        }
        previous = toggle;
    }

    Vector2 size = content->get_sizeDelta();
    size.y = itemHeight * float(m_Items->get_Count()) + offsetMinY - offsetMaxY;
    content->set_sizeDelta(size);

    const float extra = listRect->get_rect().get_height() - content->get_rect().get_height();
    if (extra > 0.0f)
    {
        Vector2 listSize = listRect->get_sizeDelta();
        listSize.y -= extra;
        listRect->set_sizeDelta(listSize);
    }

    // Mirror the list on each axis where it would leave the canvas.
    Ref<scriptrt::Array<Vector3>> corners = scriptrt::Array<Vector3>::New(4);
    listRect->GetWorldCorners(corners);
    Ref<RectTransform> canvasRect = scriptrt::As<RectTransform>(rootCanvas->get_transform());
    const Rect bounds = canvasRect->get_rect();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        bool outside = false;
        for (int32_t i = 0; i < 4; ++i)
        {
            const Vector3 local = canvasRect->InverseTransformPoint((*corners)[i]);
            const float v = axis == 0 ? local.x : local.y;
            const float lo = axis == 0 ? bounds.get_xMin() : bounds.get_yMin();
            const float hi = axis == 0 ? bounds.get_xMax() : bounds.get_yMax();
            if (v < lo || v > hi)
            {
                outside = true;
                break;
            }
        }
        if (outside)
            RectTransformUtility::FlipLayoutOnAxis(listRect, axis, false, false);
    }

    const int32_t count = m_Items->get_Count();
    for (int32_t k = 0; k < count; ++k)
    {
        Ref<RectTransform> itemRectTransform = m_Items->get_Item(k)->get_rectTransform();
        Vector2 anchorMin = itemRectTransform->get_anchorMin();
        Vector2 anchorMax = itemRectTransform->get_anchorMax();
        anchorMin.y = 0;
        anchorMax.y = 0;
        itemRectTransform->set_anchorMin(anchorMin);
        itemRectTransform->set_anchorMax(anchorMax);
        Vector2 position = itemRectTransform->get_anchoredPosition();
        position.y = offsetMinY + itemHeight * float(count - 1 - k) + itemHeight * itemRectTransform->get_pivot().y;
        itemRectTransform->set_anchoredPosition(position);
        Vector2 itemSize = itemRectTransform->get_sizeDelta();
        itemSize.y = itemHeight;
        itemRectTransform->set_sizeDelta(itemSize);
    }

    FadeList(kFadeSeconds, 0.0f, 1.0f);
    templateObject->SetActive(false);
    itemTemplate->get_gameObject()->SetActive(false);
    m_Blocker = SpawnBlocker(rootCanvas);
}

Ref<DropdownListItem> Dropdown::AddListItem(Ref<OptionEntry> option, Ref<DropdownListItem> itemTemplate)
{
    Ref<DropdownListItem> item = SpawnItem(itemTemplate);
    if (!Alive(item))
        return nullptr;
    item->get_rectTransform()->SetParent(itemTemplate->get_rectTransform()->get_parent(), false);
    item->get_gameObject()->SetActive(true);
    Ref<System::String> name = System::String::Format("Item {0}"_s, scriptrt::ToObjectArgument(m_Items->get_Count()));
    if (option.object() != nullptr && option->get_text().object() != nullptr)
        name = System::String::Concat(name, ": "_s, option->get_text());
    item->get_gameObject()->set_name(name);
    if (Alive(item->get_toggle()))
        item->get_toggle()->set_isOn(false);
    if (Alive(item->get_text()))
        item->get_text()->set_text(
            option.object() != nullptr && option->get_text().object() != nullptr ? option->get_text() : ""_s);
    if (Alive(item->get_image()))
    {
        item->get_image()->set_sprite(option.object() != nullptr ? option->get_image() : nullptr);
        item->get_image()->set_enabled(Alive(item->get_image()->get_sprite()));
    }
    m_Items->Add(item);
    return item;
}

Ref<GameObject> Dropdown::SpawnBlocker(Ref<Canvas> rootCanvas)
{
    Ref<GameObject> blocker = GameObject::New(System::String::FromUTF8(kBlockerName));
    Ref<RectTransform> rect = blocker->AddComponent<RectTransform>();
    if (!Alive(rect))
        rect = blocker->GetComponent<RectTransform>();
    rect->SetParent(rootCanvas->get_transform(), false);
    rect->set_anchorMin(Vector2(0, 0));
    rect->set_anchorMax(Vector2(1, 1));
    rect->set_sizeDelta(Vector2(0, 0));

    Ref<Canvas> blockerCanvas = blocker->AddComponent<Canvas>();
    blockerCanvas->set_overrideSorting(true);
    Ref<Canvas> listCanvas = Alive(m_Dropdown) ? m_Dropdown->GetComponent<Canvas>() : nullptr;
    if (Alive(listCanvas))
    {
        blockerCanvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
        blockerCanvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);
    }
    else
    {
        blockerCanvas->set_sortingOrder(kListSortingOrder - 1);
    }

    blocker->AddComponent<GraphicRaycaster>();
    blocker->AddComponent<CanvasRenderer>();
    Ref<Image> image = blocker->AddComponent<Image>();
    image->set_color(Color(0, 0, 0, 0));
    Ref<Button> button = blocker->AddComponent<Button>();
    Dropdown* self = this;
    button->get_onClick()->AddListener(scriptrt::Lambda([self]() { self->CloseList(); }));
    return blocker;
}

void Dropdown::RemoveBlocker(Ref<GameObject> blocker)
{
    QuellinEngine::Object::Destroy(blocker);
}

Ref<GameObject> Dropdown::CreateListObject(Ref<GameObject> listTemplate)
{
    return QuellinEngine::Object::Instantiate<GameObject>(listTemplate);
}

void Dropdown::DestroyListObject(Ref<GameObject> list)
{
    QuellinEngine::Object::Destroy(list);
}

Ref<DropdownListItem> Dropdown::SpawnItem(Ref<DropdownListItem> itemTemplate)
{
    return QuellinEngine::Object::Instantiate<DropdownListItem>(itemTemplate);
}

void Dropdown::CloseList()
{
    if (Alive(m_Dropdown))
    {
        FadeList(kFadeSeconds, 0.0f);
        if (IsActive())
            StartCoroutine(DestroyListAfterDelay(kFadeSeconds));
        else
            DestroyListNow(); // no coroutine can run: a list left set would keep it from opening again
    }
    if (Alive(m_Blocker))
        RemoveBlocker(m_Blocker);
    m_Blocker = nullptr;
    Select();
}

Ref<System::Collections::IEnumerator> Dropdown::DestroyListAfterDelay(float delay)
{
    float waited = 0.0f;
    while (waited < delay)
    {
        co_yield nullptr;
        waited += Time::get_unscaledDeltaTime();
    }
    DestroyListNow();
}

void Dropdown::DestroyListNow()
{
    for (int32_t i = 0; i < m_Items->get_Count(); ++i)
        if (Alive(m_Items->get_Item(i)))
            RemoveItem(m_Items->get_Item(i));
    m_Items->Clear();
    if (Alive(m_Dropdown))
        DestroyListObject(m_Dropdown);
    m_Dropdown = nullptr;
}

void Dropdown::FadeList(float duration, float alpha)
{
    if (!Alive(m_Dropdown))
        return;
    Ref<CanvasGroup> group = m_Dropdown->GetComponent<CanvasGroup>();
    if (!Alive(group))
        return;
    FadeList(duration, group->get_alpha(), alpha);
}

void Dropdown::FadeList(float duration, float start, float end)
{
    if (end == start || m_AlphaTweenRunner.object() == nullptr)
        return;
    FloatTween tween{};
    tween.set_duration(duration);
    tween.set_startValue(start);
    tween.set_targetValue(end);
    tween.set_unscaledTime(true);
    tween.AddChangeListener(scriptrt::Bind<&Dropdown::SetListAlpha>(this));
    m_AlphaTweenRunner->Begin(tween);
}

void Dropdown::SetListAlpha(float alpha)
{
    if (!Alive(m_Dropdown))
        return;
    Ref<CanvasGroup> group = m_Dropdown->GetComponent<CanvasGroup>();
    if (Alive(group))
        group->set_alpha(alpha);
}

void Dropdown::OnItemToggled(Ref<Toggle> toggle)
{
    if (!toggle->get_isOn())
        toggle->set_isOn(true);
    Ref<Transform> own = toggle->get_transform();
    Ref<Transform> parent = own->get_parent();
    int32_t index = -1;
    if (parent.object() != nullptr)
        for (int32_t i = 0; i < parent->get_childCount(); ++i)
            if (parent->GetChild(i).get() == own.get())
            {
                index = i;
                break;
            }
    // Child 0 of the content is the inactive item template.
    const int32_t selected = index - 1;
    if (index < 0 || selected < 0)
        return;
    set_value(selected);
    CloseList();
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::OptionEntry, "QuellinEngine.UI",
               SCRIPT_PRIVATE_FIELD(m_Text, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_Image, SCRIPT_ATTR(QuellinEngine::SerializeField)), SCRIPT_CTOR(),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<QuellinEngine::Sprite>)),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>, scriptrt::Ref<QuellinEngine::Sprite>)),
               SCRIPT_PROPERTY(text), SCRIPT_PROPERTY(image), SCRIPT_SERIALIZABLE,
               SCRIPT_NESTED_IN(QuellinEngine::UI::Dropdown));
SCRIPT_REFLECT(QuellinEngine::UI::OptionEntryList, "QuellinEngine.UI",
               SCRIPT_PRIVATE_FIELD(m_Options, SCRIPT_ATTR(QuellinEngine::SerializeField)), SCRIPT_CTOR(),
               SCRIPT_PROPERTY(options), SCRIPT_SERIALIZABLE, SCRIPT_NESTED_IN(QuellinEngine::UI::Dropdown));
SCRIPT_REFLECT(QuellinEngine::UI::DropdownValueEvent, "QuellinEngine.UI", SCRIPT_CTOR(), SCRIPT_SERIALIZABLE,
               SCRIPT_NESTED_IN(QuellinEngine::UI::Dropdown));
SCRIPT_REFLECT(QuellinEngine::UI::DropdownListItem, "QuellinEngine.UI",
               SCRIPT_PRIVATE_FIELD(m_Text, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_Image, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_RectTransform, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_Toggle, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerEnterReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::ICancelReceiver), SCRIPT_PROPERTY(text),
               SCRIPT_PROPERTY(image), SCRIPT_PROPERTY(rectTransform), SCRIPT_PROPERTY(toggle),
               SCRIPT_METHOD(ReceivePointerEnter), SCRIPT_METHOD(ReceiveCancel),
               SCRIPT_NESTED_IN(QuellinEngine::UI::Dropdown));
#define UI_DROPDOWN_FIELD(FIELD) SCRIPT_PRIVATE_FIELD(FIELD, SCRIPT_ATTR(QuellinEngine::SerializeField))
SCRIPT_REFLECT(QuellinEngine::UI::Dropdown, "QuellinEngine.UI", SCRIPT_PRIVATE_STATIC_FIELD(s_NoOptionData),
               UI_DROPDOWN_FIELD(m_Template), UI_DROPDOWN_FIELD(m_CaptionText), UI_DROPDOWN_FIELD(m_CaptionImage),
               UI_DROPDOWN_FIELD(m_ItemText), UI_DROPDOWN_FIELD(m_ItemImage), UI_DROPDOWN_FIELD(m_Value),
               UI_DROPDOWN_FIELD(m_Options), UI_DROPDOWN_FIELD(m_OnValueChanged), SCRIPT_PRIVATE_FIELD(m_Dropdown),
               SCRIPT_PRIVATE_FIELD(m_Blocker), SCRIPT_PRIVATE_FIELD(m_Items), SCRIPT_PRIVATE_FIELD(m_AlphaTweenRunner),
               SCRIPT_PRIVATE_FIELD(validTemplate), SCRIPT_CTOR(),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::ISubmitReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::ICancelReceiver), SCRIPT_PROPERTY(noOptionEntry),
               SCRIPT_PROPERTY(listTemplate), SCRIPT_PROPERTY(captionLabel), SCRIPT_PROPERTY(captionIcon),
               SCRIPT_PROPERTY(itemLabel), SCRIPT_PROPERTY(itemIcon), SCRIPT_PROPERTY(options), SCRIPT_PROPERTY(value),
               SCRIPT_PROPERTY(onValueChanged), SCRIPT_PROPERTY(templateValid), SCRIPT_PROPERTY(isListOpen),
               SCRIPT_METHOD(RemoveAllOptions), SCRIPT_METHOD(RefreshCaption), SCRIPT_METHOD(ReceivePointerClick),
               SCRIPT_METHOD(ReceiveSubmit), SCRIPT_METHOD(ReceiveCancel), SCRIPT_METHOD(SpawnBlocker),
               SCRIPT_METHOD(RemoveBlocker), SCRIPT_METHOD(CreateListObject), SCRIPT_METHOD(DestroyListObject),
               SCRIPT_METHOD(SpawnItem), SCRIPT_METHOD(RemoveItem), SCRIPT_METHOD(OpenList), SCRIPT_METHOD(CloseList),
               SCRIPT_METHOD(ValidateTemplate), SCRIPT_METHOD(OnItemToggled),
               SCRIPT_ATTR(QuellinEngine::RequireComponent,
                           QuellinEngine::TypeObjectOf<QuellinEngine::RectTransform>()),
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Dropdown"_s, 35));
