// DefaultControlFactory: every built hierarchy's objects, components, references and rects, and
// the layer, stretch and wiring that callers rely on.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptAPI/Component.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/DefaultControlFactory.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Controls/Tests/ControlTestKit.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Mask.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace UITests
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;
using Factory = DefaultControlFactory;

namespace
{
std::string Num(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

std::string Pair(Vector2 v)
{
    return Num(v.x) + "," + Num(v.y);
}

// One line per object, depth first: "path [Comp Comp] min max pivot pos size" (inactive objects
// marked "off").
void Describe(const Ref<GameObject>& object, const std::string& parentPath, std::vector<std::string>& lines)
{
    const std::string path = (parentPath.empty() ? "" : parentPath + "/") + object->get_name()->ToUTF8();
    std::string components;
    auto list = object->GetComponents<Component>();
    for (int32_t i = 0; i < list->get_Length(); ++i)
    {
        std::string name = (*list)[i]->GetType()->get_Name()->ToUTF8();
        if (name == "RectTransform" || name == "CanvasRenderer")
            continue;
        components += (components.empty() ? "" : " ") + name;
    }
    Ref<RectTransform> rect = object->GetComponent<RectTransform>();
    lines.push_back(path + " [" + components + "] " + Pair(rect->get_anchorMin()) + " " + Pair(rect->get_anchorMax()) +
                    " " + Pair(rect->get_pivot()) + " " + Pair(rect->get_anchoredPosition()) + " " +
                    Pair(rect->get_sizeDelta()) + (object->get_activeSelf() ? "" : " off"));
    Ref<Transform> transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        Describe(transform->GetChild(i)->get_gameObject(), path, lines);
}

std::vector<std::string> Describe(const Ref<GameObject>& root) // scriptrt-lint: allow (texts only)
{
    std::vector<std::string> lines;
    Describe(root, "", lines);
    return lines;
}

template<class T>
Ref<T> Part(const Ref<GameObject>& root, const char* path)
{
    Ref<Transform> found = root->get_transform()->Find(System::String::FromUTF8(path));
    EXPECT_NE(found.object(), nullptr) << path;
    return found.object() == nullptr ? Ref<T>() : found->GetComponent<T>();
}

class DefaultControlFactoryTest : public ControlWorldTest
{
protected:
    void TearDown() override
    {
        for (const Ref<GameObject>& made : built)
            if (made.object() != nullptr)
                Object::DestroyImmediate(made);
        ControlWorldTest::TearDown();
    }
    Ref<GameObject> Keep(Ref<GameObject> root)
    {
        built.push_back(root);
        return root;
    }
    scriptrt::vector<Ref<GameObject>> built;
};
} // namespace

TEST_F(DefaultControlFactoryTest, EveryHierarchyHasItsObjectsComponentsAndRects)
{
    struct Case
    {
        const char* control;
        std::function<Ref<GameObject>(Factory::Resources)> build; // scriptrt-lint: allow (holds no reference)
        std::vector<std::string> lines;
    } cases[] = {
        {"panel", Factory::BuildPanel, {"Panel [Image] 0,0 1,1 0.5,0.5 0,0 0,0"}},
        {"button",
         Factory::BuildButton,
         {"Button [Image Button] 0.5,0.5 0.5,0.5 0.5,0.5 0,0 160,30", "Button/Text [Text] 0,0 1,1 0.5,0.5 0,0 0,0"}},
        {"text", Factory::BuildText, {"Text [Text] 0.5,0.5 0.5,0.5 0.5,0.5 0,0 160,30"}},
        {"image", Factory::BuildImage, {"Image [Image] 0.5,0.5 0.5,0.5 0.5,0.5 0,0 100,100"}},
        {"raw image", Factory::BuildRawImage, {"RawImage [RawImage] 0.5,0.5 0.5,0.5 0.5,0.5 0,0 100,100"}},
        {"slider",
         Factory::BuildSlider,
         {"Slider [Slider] 0.5,0.5 0.5,0.5 0.5,0.5 0,0 160,20",
          "Slider/Background [Image] 0,0.25 1,0.75 0.5,0.5 0,0 0,0",
          "Slider/Fill Area [] 0,0.25 1,0.75 0.5,0.5 -5,0 -20,0",
          "Slider/Fill Area/Fill [Image] 0,0 0,1 0.5,0.5 0,0 10,0" /* value 0 */,
          "Slider/Handle Slide Area [] 0,0 1,1 0.5,0.5 0,0 -20,0",
          "Slider/Handle Slide Area/Handle [Image] 0,0 0,1 0.5,0.5 0,0 20,0"}},
        {"scrollbar",
         Factory::BuildScrollbar,
         {"Scrollbar [Image Scrollbar] 0.5,0.5 0.5,0.5 0.5,0.5 0,0 160,20",
          "Scrollbar/Sliding Area [] 0,0 1,1 0.5,0.5 0,0 -20,-20",
          "Scrollbar/Sliding Area/Handle [Image] 0,0 0.2,1 0.5,0.5 0,0 20,20"}},
        {"toggle",
         Factory::BuildToggle,
         {"Toggle [Toggle] 0.5,0.5 0.5,0.5 0.5,0.5 0,0 160,20",
          "Toggle/Background [Image] 0,1 0,1 0.5,0.5 10,-10 20,20",
          "Toggle/Background/Checkmark [Image] 0.5,0.5 0.5,0.5 0.5,0.5 0,0 20,20",
          "Toggle/Label [Text] 0,0 1,1 0.5,0.5 9,-0.5 -28,-3"}},
        {"input field",
         Factory::BuildInputField,
         {"InputField [Image InputField] 0.5,0.5 0.5,0.5 0.5,0.5 0,0 160,30",
          "InputField/Placeholder [Text] 0,0 1,1 0.5,0.5 0,-0.5 -20,-13",
          "InputField/Text [Text] 0,0 1,1 0.5,0.5 0,-0.5 -20,-13"}},
        {"drop-down",
         Factory::BuildDropdown,
         {"Dropdown [Image Dropdown] 0.5,0.5 0.5,0.5 0.5,0.5 0,0 160,30",
          "Dropdown/Label [Text] 0,0 1,1 0.5,0.5 -7.5,-0.5 -35,-13",
          "Dropdown/Arrow [Image] 1,0.5 1,0.5 0.5,0.5 -15,0 20,20",
          "Dropdown/Template [Image ScrollRect] 0,0 1,0 0.5,1 0,2 0,150 off",
          "Dropdown/Template/Viewport [Mask Image] 0,0 1,1 0,1 0,0 -18,0",
          "Dropdown/Template/Viewport/Content [] 0,1 1,1 0.5,1 0,0 0,28",
          "Dropdown/Template/Viewport/Content/Item [Toggle] 0,0.5 1,0.5 0.5,0.5 0,0 0,20",
          "Dropdown/Template/Viewport/Content/Item/Item Background [Image] 0,0 1,1 0.5,0.5 0,0 0,0",
          "Dropdown/Template/Viewport/Content/Item/Item Checkmark [Image] 0,0.5 0,0.5 0.5,0.5 10,0 20,20",
          "Dropdown/Template/Viewport/Content/Item/Item Label [Text] 0,0 1,1 0.5,0.5 5,-0.5 -30,-3",
          "Dropdown/Template/Scrollbar [Image Scrollbar] 1,0 1,1 1,1 0,0 20,0",
          "Dropdown/Template/Scrollbar/Sliding Area [] 0,0 1,1 0.5,0.5 0,0 -20,-20",
          "Dropdown/Template/Scrollbar/Sliding Area/Handle [Image] 0,0 1,0.2 0.5,0.5 0,0 20,20"}},
        {"scroll view",
         Factory::BuildScrollView,
         {"Scroll View [ScrollRect Image] 0.5,0.5 0.5,0.5 0.5,0.5 0,0 200,200",
          "Scroll View/Viewport [Mask Image] 0,0 1,1 0,1 0,0 0,0",
          "Scroll View/Viewport/Content [] 0,1 1,1 0,1 0,0 0,300",
          "Scroll View/Scrollbar Horizontal [Image Scrollbar] 0,0 1,0 0,0 0,0 0,20",
          "Scroll View/Scrollbar Horizontal/Sliding Area [] 0,0 1,1 0.5,0.5 0,0 -20,-20",
          "Scroll View/Scrollbar Horizontal/Sliding Area/Handle [Image] 0,0 0.2,1 0.5,0.5 0,0 20,20",
          "Scroll View/Scrollbar Vertical [Image Scrollbar] 1,0 1,1 1,1 0,0 20,0",
          "Scroll View/Scrollbar Vertical/Sliding Area [] 0,0 1,1 0.5,0.5 0,0 -20,-20",
          "Scroll View/Scrollbar Vertical/Sliding Area/Handle [Image] 0,0 1,0.2 0.5,0.5 0,0 20,20"}},
    };
    for (const Case& c : cases)
    {
        Ref<GameObject> root = Keep(c.build(Factory::Resources{}));
        EXPECT_EQ(root->get_transform()->get_parent().object(), nullptr) << c.control;
        const std::vector<std::string> lines = Describe(root);
        EXPECT_EQ(lines, c.lines) << c.control;
    }
}

TEST_F(DefaultControlFactoryTest, ControlsAreWiredToTheirParts)
{
    Ref<GameObject> slider = Keep(Factory::BuildSlider({}));
    Ref<Slider> s = slider->GetComponent<Slider>();
    EXPECT_EQ(s->get_fillTransform().object(), Part<RectTransform>(slider, "Fill Area/Fill").object());
    EXPECT_EQ(s->get_handleTransform().object(), Part<RectTransform>(slider, "Handle Slide Area/Handle").object());
    EXPECT_EQ(s->get_transitionGraphic().object(), Part<Image>(slider, "Handle Slide Area/Handle").object());

    Ref<GameObject> toggle = Keep(Factory::BuildToggle({}));
    Ref<Toggle> t = toggle->GetComponent<Toggle>();
    EXPECT_TRUE(t->get_isOn());
    EXPECT_EQ(t->get_checkGraphic().object(), Part<Image>(toggle, "Background/Checkmark").object());
    EXPECT_EQ(t->get_transitionGraphic().object(), Part<Image>(toggle, "Background").object());
    EXPECT_EQ(Part<Text>(toggle, "Label")->get_text()->ToUTF8(), "Toggle");

    Ref<GameObject> field = Keep(Factory::BuildInputField({}));
    Ref<InputField> f = field->GetComponent<InputField>();
    Ref<Text> label = Part<Text>(field, "Text");
    Ref<Text> prompt = Part<Text>(field, "Placeholder");
    EXPECT_EQ(f->get_label().object(), label.object());
    EXPECT_EQ(f->get_placeholder().object(), prompt.object());
    EXPECT_FALSE(label->get_richText());
    EXPECT_EQ(prompt->get_fontStyle(), FontStyle::Italic);
    EXPECT_NEAR(prompt->get_color().a, 0.5f, 1e-6f); // the label's colour at half alpha
    EXPECT_NEAR(prompt->get_color().r, 50.0f / 255.0f, 1e-6f);

    Ref<GameObject> button = Keep(Factory::BuildButton({}));
    Ref<Text> caption = Part<Text>(button, "Text");
    EXPECT_EQ(caption->get_text()->ToUTF8(), "Button");
    EXPECT_EQ(caption->get_alignment(), TextAnchor::MiddleCenter);
    EXPECT_NEAR(caption->get_color().g, 50.0f / 255.0f, 1e-6f);
}

TEST_F(DefaultControlFactoryTest, TheDropdownTemplateIsInactiveWithItsBarBoundBottomToTop)
{
    Ref<GameObject> root = Keep(Factory::BuildDropdown({}));
    Ref<Dropdown> dropdown = root->GetComponent<Dropdown>();
    Ref<GameObject> templateObject = root->get_transform()->Find("Template"_s)->get_gameObject();
    EXPECT_FALSE(templateObject->get_activeSelf());
    EXPECT_EQ(dropdown->get_listTemplate().object(), templateObject->GetComponent<RectTransform>().object());
    Ref<ScrollRect> scroll = templateObject->GetComponent<ScrollRect>();
    Ref<Scrollbar> bar = Part<Scrollbar>(root, "Template/Scrollbar");
    EXPECT_EQ(scroll->get_verticalScrollbar().object(), bar.object());
    EXPECT_EQ(bar->get_direction(), ScrollbarDirection::BottomToTop);
    EXPECT_FALSE(scroll->get_horizontal());
    EXPECT_EQ(scroll->get_boundsMode(), ScrollBoundsMode::Clamped);
    EXPECT_EQ(scroll->get_verticalScrollbarMode(), ScrollbarShowMode::WhenNeededResizeView);
    EXPECT_EQ(scroll->get_verticalScrollbarGap(), -3.0f);
    EXPECT_EQ(scroll->get_content().object(), Part<RectTransform>(root, "Template/Viewport/Content").object());
    EXPECT_EQ(dropdown->get_captionLabel()->get_text()->ToUTF8(), "Option A");
    EXPECT_EQ(dropdown->get_itemLabel()->get_text()->ToUTF8(), "Option A");
    ASSERT_EQ(dropdown->get_options()->get_Count(), 3);
    EXPECT_EQ(dropdown->get_options()->get_Item(2)->get_text()->ToUTF8(), "Option C");
    EXPECT_FALSE(Part<Mask>(root, "Template/Viewport")->get_showMaskGraphic());
}

TEST_F(DefaultControlFactoryTest, TheScrollViewBindsBothBarsAndOnlyTheVerticalOneIsTurned)
{
    Ref<GameObject> root = Keep(Factory::BuildScrollView({}));
    Ref<ScrollRect> scroll = root->GetComponent<ScrollRect>();
    Ref<Scrollbar> horizontal = Part<Scrollbar>(root, "Scrollbar Horizontal");
    Ref<Scrollbar> vertical = Part<Scrollbar>(root, "Scrollbar Vertical");
    EXPECT_EQ(scroll->get_horizontalScrollbar().object(), horizontal.object());
    EXPECT_EQ(scroll->get_verticalScrollbar().object(), vertical.object());
    EXPECT_EQ(horizontal->get_direction(), ScrollbarDirection::LeftToRight);
    EXPECT_EQ(vertical->get_direction(), ScrollbarDirection::BottomToTop);
    EXPECT_EQ(scroll->get_horizontalScrollbarMode(), ScrollbarShowMode::WhenNeededResizeView);
    EXPECT_EQ(scroll->get_verticalScrollbarMode(), ScrollbarShowMode::WhenNeededResizeView);
    EXPECT_EQ(scroll->get_horizontalScrollbarGap(), -3.0f);
    EXPECT_EQ(scroll->get_verticalScrollbarGap(), -3.0f);
    EXPECT_EQ(scroll->get_viewport().object(), Part<RectTransform>(root, "Viewport").object());
    EXPECT_NEAR(root->GetComponent<Image>()->get_color().a, 0.392f, 1e-6f);
}

TEST_F(DefaultControlFactoryTest, AttachingTakesTheParentsLayerDeepAndNoParentChangesNothing)
{
    Ref<GameObject> bar = Keep(Factory::BuildScrollbar({}));
    Factory::SetLayerDeep(bar, 3);
    Factory::AttachToParent(bar, nullptr);
    EXPECT_EQ(bar->get_transform()->get_parent().object(), nullptr);
    EXPECT_EQ(bar->get_layer(), 3);
    EXPECT_EQ(Part<Transform>(bar, "Sliding Area/Handle")->get_gameObject()->get_layer(), 3);

    Ref<GameObject> parent = Keep(Factory::NewElementRoot("Holder"_s, Vector2(10, 10)));
    parent->set_layer(5);
    Factory::AttachToParent(bar, parent);
    EXPECT_EQ(bar->get_transform()->get_parent().object(), parent->get_transform().object());
    EXPECT_EQ(bar->get_layer(), 5);
    EXPECT_EQ(Part<Transform>(bar, "Sliding Area")->get_gameObject()->get_layer(), 5);
    EXPECT_EQ(Part<Transform>(bar, "Sliding Area/Handle")->get_gameObject()->get_layer(), 5);
}

TEST_F(DefaultControlFactoryTest, APanelCoversItsParentWhateverItsRootSize)
{
    Ref<GameObject> panel = Keep(Factory::BuildPanel({}));
    Ref<RectTransform> holder = MakeRect("Holder", canvasTransform, 123, 45);
    panel->get_transform()->SetParent(holder, false);
    const Rect covered = panel->GetComponent<RectTransform>()->get_rect();
    EXPECT_EQ(covered.get_width(), 123.0f);
    EXPECT_EQ(covered.get_height(), 45.0f);
}

TEST_F(DefaultControlFactoryTest, GivenSpritesLandOnTheirImages)
{
    SpriteArt art;
    Factory::Resources sprites{};
    sprites.standard = MakeSprite(art);
    sprites.knob = MakeSprite(art);
    Ref<GameObject> slider = Keep(Factory::BuildSlider(sprites));
    EXPECT_EQ(Part<Image>(slider, "Fill Area/Fill")->get_sprite().object(), sprites.standard.object());
    EXPECT_EQ(Part<Image>(slider, "Fill Area/Fill")->get_type(), ImageType::Sliced);
    EXPECT_EQ(Part<Image>(slider, "Handle Slide Area/Handle")->get_sprite().object(), sprites.knob.object());
    EXPECT_EQ(Part<Image>(slider, "Handle Slide Area/Handle")->get_type(), ImageType::Simple);
    EXPECT_EQ(Part<Image>(slider, "Background")->get_sprite().object(), nullptr); // background unset
}
} // namespace UITests
