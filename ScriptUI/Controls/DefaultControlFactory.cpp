#include "ScriptUI/Controls/DefaultControlFactory.h"

#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/TextGenerator.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Mask.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "ScriptUI/EventSystems/EventInfo.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
namespace
{
// Object names; several roles share one across controls.
constexpr const char* kTextName = "Text";
constexpr const char* kLabelName = "Label";
constexpr const char* kBackgroundName = "Background";
constexpr const char* kHandleName = "Handle";
constexpr const char* kViewportName = "Viewport";
constexpr const char* kContentName = "Content";

Ref<System::String> Name(const char* text)
{
    return System::String::FromUTF8(text);
}

Ref<RectTransform> RectOf(const Ref<GameObject>& object)
{
    return object->GetComponent<RectTransform>();
}

void FillParent(const Ref<RectTransform>& rect)
{
    rect->set_anchorMin(Vector2(0, 0));
    rect->set_anchorMax(Vector2(1, 1));
    rect->set_sizeDelta(Vector2(0, 0));
}

Ref<Image> AddImage(const Ref<GameObject>& object, const Ref<Sprite>& sprite, bool sliced)
{
    Ref<Image> image = object->AddComponent<Image>();
    image->set_sprite(sprite);
    if (sliced)
        image->set_type(ImageType::Sliced);
    return image;
}

} // namespace

DefaultControlFactory::Statics& DefaultControlFactory::S()
{
    static Statics statics{Vector2(160, 30),       Vector2(160, 20),
                           Vector2(100, 100),      Color(1, 1, 1, 1),
                           Color(1, 1, 1, 0.392f), Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1)};
    return statics;
}

Ref<GameObject> DefaultControlFactory::NewElementRoot(Ref<System::String> name, Vector2 size)
{
    Ref<GameObject> root = GameObject::New(name);
    Ref<RectTransform> rect = root->AddComponent<RectTransform>();
    rect->set_sizeDelta(size);
    return root;
}

Ref<GameObject> DefaultControlFactory::NewChildElement(Ref<System::String> name, Ref<GameObject> parent)
{
    Ref<GameObject> child = GameObject::New(name);
    child->AddComponent<RectTransform>();
    AttachToParent(child, parent);
    return child;
}

void DefaultControlFactory::AttachToParent(Ref<GameObject> child, Ref<GameObject> parent)
{
    if (!EventSystems::Alive(parent))
        return;
    child->get_transform()->SetParent(parent->get_transform(), false);
    SetLayerDeep(child, parent->get_layer());
}

void DefaultControlFactory::SetLayerDeep(Ref<GameObject> object, int32_t layer)
{
    object->set_layer(layer);
    Ref<Transform> transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetLayerDeep(transform->GetChild(i)->get_gameObject(), layer);
}

void DefaultControlFactory::ApplyDefaultTextLook(Ref<Text> text)
{
    text->set_color(S().labelColor);
    text->UseBuiltinFont();
}

Ref<GameObject> DefaultControlFactory::BuildPanel(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name("Panel"), S().wideElementSize);
    Ref<RectTransform> rect = RectOf(root);
    rect->set_anchorMin(Vector2(0, 0));
    rect->set_anchorMax(Vector2(1, 1));
    rect->set_anchoredPosition(Vector2(0, 0));
    rect->set_sizeDelta(Vector2(0, 0));
    Ref<Image> image = AddImage(root, resources.background, true);
    image->set_color(S().panelTint);
    return root;
}

Ref<GameObject> DefaultControlFactory::BuildButton(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name("Button"), S().wideElementSize);
    Ref<GameObject> label = NewChildElement(Name(kTextName), root);
    Ref<Image> image = AddImage(root, resources.standard, true);
    image->set_color(S().controlColor);
    root->AddComponent<Button>();
    Ref<Text> text = label->AddComponent<Text>();
    text->set_text(Name("Button"));
    text->set_alignment(TextAnchor::MiddleCenter);
    ApplyDefaultTextLook(text);
    FillParent(RectOf(label));
    return root;
}

Ref<GameObject> DefaultControlFactory::BuildText(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name(kTextName), S().wideElementSize);
    Ref<Text> text = root->AddComponent<Text>();
    text->set_text(Name("New Text"));
    ApplyDefaultTextLook(text);
    return root;
}

Ref<GameObject> DefaultControlFactory::BuildImage(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name("Image"), S().squareElementSize);
    root->AddComponent<Image>();
    return root;
}

Ref<GameObject> DefaultControlFactory::BuildRawImage(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name("RawImage"), S().squareElementSize);
    root->AddComponent<RawImage>();
    return root;
}

Ref<GameObject> DefaultControlFactory::BuildSlider(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name("Slider"), S().slimElementSize);
    Ref<GameObject> background = NewChildElement(Name(kBackgroundName), root);
    Ref<GameObject> fillArea = NewChildElement(Name("Fill Area"), root);
    Ref<GameObject> fill = NewChildElement(Name("Fill"), fillArea);
    Ref<GameObject> handleArea = NewChildElement(Name("Handle Slide Area"), root);
    Ref<GameObject> handle = NewChildElement(Name(kHandleName), handleArea);

    AddImage(background, resources.background, true)->set_color(S().controlColor);
    Ref<RectTransform> backgroundRect = RectOf(background);
    backgroundRect->set_anchorMin(Vector2(0, 0.25f));
    backgroundRect->set_anchorMax(Vector2(1, 0.75f));
    backgroundRect->set_sizeDelta(Vector2(0, 0));

    Ref<RectTransform> fillAreaRect = RectOf(fillArea);
    fillAreaRect->set_anchorMin(Vector2(0, 0.25f));
    fillAreaRect->set_anchorMax(Vector2(1, 0.75f));
    fillAreaRect->set_anchoredPosition(Vector2(-5, 0));
    fillAreaRect->set_sizeDelta(Vector2(-20, 0));

    AddImage(fill, resources.standard, true)->set_color(S().controlColor);
    RectOf(fill)->set_sizeDelta(Vector2(10, 0));

    Ref<RectTransform> handleAreaRect = RectOf(handleArea);
    handleAreaRect->set_sizeDelta(Vector2(-20, 0));
    handleAreaRect->set_anchorMin(Vector2(0, 0));
    handleAreaRect->set_anchorMax(Vector2(1, 1));

    Ref<Image> handleImage = AddImage(handle, resources.knob, false);
    handleImage->set_color(S().controlColor);
    RectOf(handle)->set_sizeDelta(Vector2(20, 0));

    Ref<Slider> slider = root->AddComponent<Slider>();
    slider->set_fillTransform(RectOf(fill));
    slider->set_handleTransform(RectOf(handle));
    slider->set_transitionGraphic(handleImage);
    slider->set_direction(SliderDirection::LeftToRight);
    return root;
}

Ref<GameObject> DefaultControlFactory::BuildScrollbar(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name("Scrollbar"), S().slimElementSize);
    Ref<GameObject> area = NewChildElement(Name("Sliding Area"), root);
    Ref<GameObject> handle = NewChildElement(Name(kHandleName), area);

    AddImage(root, resources.background, true)->set_color(S().controlColor);
    Ref<Image> handleImage = AddImage(handle, resources.standard, true);
    handleImage->set_color(S().controlColor);

    Ref<RectTransform> areaRect = RectOf(area);
    areaRect->set_sizeDelta(Vector2(-20, -20));
    areaRect->set_anchorMin(Vector2(0, 0));
    areaRect->set_anchorMax(Vector2(1, 1));
    RectOf(handle)->set_sizeDelta(Vector2(20, 20));

    Ref<Scrollbar> bar = root->AddComponent<Scrollbar>();
    bar->set_handleTransform(RectOf(handle));
    bar->set_transitionGraphic(handleImage);
    return root;
}

Ref<GameObject> DefaultControlFactory::BuildToggle(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name("Toggle"), S().slimElementSize);
    Ref<Toggle> toggle = root->AddComponent<Toggle>();
    toggle->set_isOn(true);
    Ref<GameObject> background = NewChildElement(Name(kBackgroundName), root);
    Ref<GameObject> check = NewChildElement(Name("Checkmark"), background);
    Ref<GameObject> label = NewChildElement(Name(kLabelName), root);

    Ref<Image> backgroundImage = AddImage(background, resources.standard, true);
    backgroundImage->set_color(S().controlColor);
    Ref<Image> checkImage = AddImage(check, resources.checkmark, false);
    Ref<Text> text = label->AddComponent<Text>();
    text->set_text(Name("Toggle"));
    ApplyDefaultTextLook(text);

    toggle->set_checkGraphic(checkImage);
    toggle->set_transitionGraphic(backgroundImage);

    Ref<RectTransform> backgroundRect = RectOf(background);
    backgroundRect->set_anchorMin(Vector2(0, 1));
    backgroundRect->set_anchorMax(Vector2(0, 1));
    backgroundRect->set_anchoredPosition(Vector2(10, -10));
    backgroundRect->set_sizeDelta(Vector2(20, 20));

    Ref<RectTransform> checkRect = RectOf(check);
    checkRect->set_anchorMin(Vector2(0.5f, 0.5f));
    checkRect->set_anchorMax(Vector2(0.5f, 0.5f));
    checkRect->set_anchoredPosition(Vector2(0, 0));
    checkRect->set_sizeDelta(Vector2(20, 20));

    Ref<RectTransform> labelRect = RectOf(label);
    labelRect->set_anchorMin(Vector2(0, 0));
    labelRect->set_anchorMax(Vector2(1, 1));
    labelRect->set_offsetMin(Vector2(23, 1));
    labelRect->set_offsetMax(Vector2(-5, -2));
    return root;
}

Ref<GameObject> DefaultControlFactory::BuildInputField(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name("InputField"), S().wideElementSize);
    Ref<GameObject> placeholder = NewChildElement(Name("Placeholder"), root);
    Ref<GameObject> label = NewChildElement(Name(kTextName), root);

    AddImage(root, resources.inputField, true)->set_color(S().controlColor);
    Ref<InputField> field = root->AddComponent<InputField>();

    Ref<Text> text = label->AddComponent<Text>();
    text->set_text(System::String::Empty());
    text->set_richText(false);
    ApplyDefaultTextLook(text);

    Ref<Text> prompt = placeholder->AddComponent<Text>();
    prompt->set_text(Name("Enter text..."));
    prompt->set_fontStyle(FontStyle::Italic);
    Color faded = text->get_color();
    faded.a *= 0.5f;
    prompt->set_color(faded);

    for (const Ref<GameObject>& part : {label, placeholder})
    {
        Ref<RectTransform> rect = RectOf(part);
        FillParent(rect);
        rect->set_offsetMin(Vector2(10, 6));
        rect->set_offsetMax(Vector2(-10, -7));
    }
    field->set_label(text);
    field->set_placeholder(prompt);
    return root;
}

Ref<GameObject> DefaultControlFactory::BuildDropdown(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name("Dropdown"), S().wideElementSize);
    Ref<GameObject> label = NewChildElement(Name(kLabelName), root);
    Ref<GameObject> arrow = NewChildElement(Name("Arrow"), root);
    Ref<GameObject> listTemplate = NewChildElement(Name("Template"), root);
    Ref<GameObject> viewport = NewChildElement(Name(kViewportName), listTemplate);
    Ref<GameObject> content = NewChildElement(Name(kContentName), viewport);
    Ref<GameObject> item = NewChildElement(Name("Item"), content);
    Ref<GameObject> itemBackground = NewChildElement(Name("Item Background"), item);
    Ref<GameObject> itemCheck = NewChildElement(Name("Item Checkmark"), item);
    Ref<GameObject> itemLabel = NewChildElement(Name("Item Label"), item);

    Ref<GameObject> scrollbar = BuildScrollbar(resources);
    scrollbar->set_name(Name("Scrollbar"));
    AttachToParent(scrollbar, listTemplate);
    Ref<Scrollbar> bar = scrollbar->GetComponent<Scrollbar>();
    bar->SetDirection(ScrollbarDirection::BottomToTop, true);
    Ref<RectTransform> barRect = RectOf(scrollbar);
    barRect->set_anchorMin(Vector2(1, 0));
    barRect->set_anchorMax(Vector2(1, 1));
    barRect->set_pivot(Vector2(1, 1));
    barRect->set_sizeDelta(Vector2(barRect->get_sizeDelta().x, 0));

    Ref<Text> itemText = itemLabel->AddComponent<Text>();
    ApplyDefaultTextLook(itemText);
    itemText->set_alignment(TextAnchor::MiddleLeft);

    Ref<Image> itemBackgroundImage = itemBackground->AddComponent<Image>();
    itemBackgroundImage->set_color(Color32(245, 245, 245, 255));

    Ref<Image> itemCheckImage = AddImage(itemCheck, resources.checkmark, false);

    Ref<Toggle> itemToggle = item->AddComponent<Toggle>();
    itemToggle->set_transitionGraphic(itemBackgroundImage);
    itemToggle->set_checkGraphic(itemCheckImage);
    itemToggle->set_isOn(true);

    AddImage(listTemplate, resources.standard, true);
    Ref<ScrollRect> scroll = listTemplate->AddComponent<ScrollRect>();
    scroll->set_content(RectOf(content));
    scroll->set_viewport(RectOf(viewport));
    scroll->set_horizontal(false);
    scroll->set_boundsMode(ScrollBoundsMode::Clamped);
    scroll->set_verticalScrollbar(bar);
    scroll->set_verticalScrollbarMode(ScrollbarShowMode::WhenNeededResizeView);
    scroll->set_verticalScrollbarGap(-3);

    viewport->AddComponent<Mask>()->set_showMaskGraphic(false);
    AddImage(viewport, resources.mask, true);

    Ref<Text> caption = label->AddComponent<Text>();
    ApplyDefaultTextLook(caption);
    caption->set_alignment(TextAnchor::MiddleLeft);

    AddImage(arrow, resources.dropdownArrow, false);

    Ref<Image> rootImage = AddImage(root, resources.standard, false);
    rootImage->set_color(S().controlColor);
    rootImage->set_type(ImageType::Sliced);
    Ref<Dropdown> dropdown = root->AddComponent<Dropdown>();
    dropdown->set_transitionGraphic(rootImage);

    dropdown->set_listTemplate(RectOf(listTemplate));
    dropdown->RefreshCaption();
    dropdown->set_captionLabel(caption);
    dropdown->RefreshCaption();
    dropdown->set_itemLabel(itemText);
    dropdown->RefreshCaption();
    itemText->set_text(Name("Option A"));
    for (const char* option : {"Option A", "Option B", "Option C"})
        dropdown->get_options()->Add(OptionEntry::New(Name(option)));
    dropdown->RefreshCaption();

    Ref<RectTransform> labelRect = RectOf(label);
    labelRect->set_anchorMin(Vector2(0, 0));
    labelRect->set_anchorMax(Vector2(1, 1));
    labelRect->set_offsetMin(Vector2(10, 6));
    labelRect->set_offsetMax(Vector2(-25, -7));

    Ref<RectTransform> arrowRect = RectOf(arrow);
    arrowRect->set_anchorMin(Vector2(1, 0.5f));
    arrowRect->set_anchorMax(Vector2(1, 0.5f));
    arrowRect->set_sizeDelta(Vector2(20, 20));
    arrowRect->set_anchoredPosition(Vector2(-15, 0));

    Ref<RectTransform> templateRect = RectOf(listTemplate);
    templateRect->set_anchorMin(Vector2(0, 0));
    templateRect->set_anchorMax(Vector2(1, 0));
    templateRect->set_pivot(Vector2(0.5f, 1));
    templateRect->set_anchoredPosition(Vector2(0, 2));
    templateRect->set_sizeDelta(Vector2(0, 150));

    Ref<RectTransform> viewportRect = RectOf(viewport);
    viewportRect->set_anchorMin(Vector2(0, 0));
    viewportRect->set_anchorMax(Vector2(1, 1));
    viewportRect->set_sizeDelta(Vector2(-18, 0));
    viewportRect->set_pivot(Vector2(0, 1));

    Ref<RectTransform> contentRect = RectOf(content);
    contentRect->set_anchorMin(Vector2(0, 1));
    contentRect->set_anchorMax(Vector2(1, 1));
    contentRect->set_pivot(Vector2(0.5f, 1));
    contentRect->set_anchoredPosition(Vector2(0, 0));
    contentRect->set_sizeDelta(Vector2(0, 28));

    Ref<RectTransform> itemRect = RectOf(item);
    itemRect->set_anchorMin(Vector2(0, 0.5f));
    itemRect->set_anchorMax(Vector2(1, 0.5f));
    itemRect->set_sizeDelta(Vector2(0, 20));

    FillParent(RectOf(itemBackground));

    Ref<RectTransform> itemCheckRect = RectOf(itemCheck);
    itemCheckRect->set_anchorMin(Vector2(0, 0.5f));
    itemCheckRect->set_anchorMax(Vector2(0, 0.5f));
    itemCheckRect->set_sizeDelta(Vector2(20, 20));
    itemCheckRect->set_anchoredPosition(Vector2(10, 0));

    Ref<RectTransform> itemLabelRect = RectOf(itemLabel);
    itemLabelRect->set_anchorMin(Vector2(0, 0));
    itemLabelRect->set_anchorMax(Vector2(1, 1));
    itemLabelRect->set_offsetMin(Vector2(20, 1));
    itemLabelRect->set_offsetMax(Vector2(-10, -2));

    listTemplate->SetActive(false);
    return root;
}

Ref<GameObject> DefaultControlFactory::BuildScrollView(Resources resources)
{
    Ref<GameObject> root = NewElementRoot(Name("Scroll View"), Vector2(200, 200));
    Ref<GameObject> viewport = NewChildElement(Name(kViewportName), root);
    Ref<GameObject> content = NewChildElement(Name(kContentName), viewport);

    Ref<GameObject> horizontal = BuildScrollbar(resources);
    horizontal->set_name(Name("Scrollbar Horizontal"));
    AttachToParent(horizontal, root);
    Ref<RectTransform> horizontalRect = RectOf(horizontal);
    horizontalRect->set_anchorMin(Vector2(0, 0));
    horizontalRect->set_anchorMax(Vector2(1, 0));
    horizontalRect->set_pivot(Vector2(0, 0));
    horizontalRect->set_sizeDelta(Vector2(0, horizontalRect->get_sizeDelta().y));

    Ref<GameObject> vertical = BuildScrollbar(resources);
    vertical->set_name(Name("Scrollbar Vertical"));
    AttachToParent(vertical, root);
    vertical->GetComponent<Scrollbar>()->SetDirection(ScrollbarDirection::BottomToTop, true);
    Ref<RectTransform> verticalRect = RectOf(vertical);
    verticalRect->set_anchorMin(Vector2(1, 0));
    verticalRect->set_anchorMax(Vector2(1, 1));
    verticalRect->set_pivot(Vector2(1, 1));
    verticalRect->set_sizeDelta(Vector2(verticalRect->get_sizeDelta().x, 0));

    Ref<RectTransform> viewportRect = RectOf(viewport);
    FillParent(viewportRect);
    viewportRect->set_pivot(Vector2(0, 1));

    Ref<RectTransform> contentRect = RectOf(content);
    contentRect->set_anchorMin(Vector2(0, 1));
    contentRect->set_anchorMax(Vector2(1, 1));
    contentRect->set_sizeDelta(Vector2(0, 300));
    contentRect->set_pivot(Vector2(0, 1));

    Ref<ScrollRect> scroll = root->AddComponent<ScrollRect>();
    scroll->set_content(contentRect);
    scroll->set_viewport(viewportRect);
    scroll->set_horizontalScrollbar(horizontal->GetComponent<Scrollbar>());
    scroll->set_verticalScrollbar(vertical->GetComponent<Scrollbar>());
    scroll->set_horizontalScrollbarMode(ScrollbarShowMode::WhenNeededResizeView);
    scroll->set_verticalScrollbarMode(ScrollbarShowMode::WhenNeededResizeView);
    scroll->set_horizontalScrollbarGap(-3);
    scroll->set_verticalScrollbarGap(-3);

    Ref<Image> frame = AddImage(root, resources.background, true);
    frame->set_color(S().panelTint);

    viewport->AddComponent<Mask>()->set_showMaskGraphic(false);
    AddImage(viewport, resources.mask, true);
    return root;
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::DefaultControlFactory::Resources, "QuellinEngine.UI", SCRIPT_FIELD(standard),
               SCRIPT_FIELD(background), SCRIPT_FIELD(inputField), SCRIPT_FIELD(knob), SCRIPT_FIELD(checkmark),
               SCRIPT_FIELD(dropdownArrow), SCRIPT_FIELD(mask),
               SCRIPT_NESTED_IN(QuellinEngine::UI::DefaultControlFactory));
SCRIPT_REFLECT(QuellinEngine::UI::DefaultControlFactory, "QuellinEngine.UI", SCRIPT_METHOD(BuildPanel),
               SCRIPT_METHOD(BuildButton), SCRIPT_METHOD(BuildText), SCRIPT_METHOD(BuildImage),
               SCRIPT_METHOD(BuildRawImage), SCRIPT_METHOD(BuildSlider), SCRIPT_METHOD(BuildScrollbar),
               SCRIPT_METHOD(BuildToggle), SCRIPT_METHOD(BuildInputField), SCRIPT_METHOD(BuildDropdown),
               SCRIPT_METHOD(BuildScrollView), SCRIPT_METHOD(NewElementRoot), SCRIPT_METHOD(NewChildElement),
               SCRIPT_METHOD(AttachToParent), SCRIPT_METHOD(SetLayerDeep), SCRIPT_METHOD(ApplyDefaultTextLook));
