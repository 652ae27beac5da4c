#pragma once
// QuellinEngine.UI.DefaultControlFactory: the standard controls built in one call each, as
// object hierarchies with their components wired and their rects, colours and sprites set. The
// root comes back unparented; the caller places it. The selectable controls keep the
// selectable's default colours.
//
//     DefaultControlFactory::Resources art{};
//     art.standard = buttonSprite;                           // any sprite may stay unset
//     Ref<GameObject> list = DefaultControlFactory::BuildScrollView(art);
//     list->get_transform()->SetParent(canvasTransform, false);
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;
class GameObject;
class Sprite;
} // namespace QuellinEngine

namespace QuellinEngine::UI
{
class Text;

class DefaultControlFactory : public System::Object
{
    SCRIPT_CLASS(DefaultControlFactory, System::Object);

public:
    // The sprites of the controls; each build uses the ones its parts need.
    struct Resources
    {
        SCRIPT_STRUCT(Resources);
        Ref<Sprite> standard;      // button, slider fill, scrollbar handle, toggle, drop-down
        Ref<Sprite> background;    // panel, slider and scrollbar tracks, scroll view frame
        Ref<Sprite> inputField;    // input field box
        Ref<Sprite> knob;          // slider handle
        Ref<Sprite> checkmark;     // toggle and drop-down item check marks
        Ref<Sprite> dropdownArrow; // drop-down arrow
        Ref<Sprite> mask;          // the drop-down list's and the scroll view's viewports
    };

    struct Statics
    {
        Vector2 wideElementSize;
        Vector2 slimElementSize;
        Vector2 squareElementSize;
        Color controlColor;
        Color panelTint;
        Color labelColor;
    };
    static Statics& S();

    static Ref<GameObject> BuildPanel(Resources resources);
    static Ref<GameObject> BuildButton(Resources resources);
    static Ref<GameObject> BuildText(Resources resources);
    static Ref<GameObject> BuildImage(Resources resources);
    static Ref<GameObject> BuildRawImage(Resources resources);
    static Ref<GameObject> BuildSlider(Resources resources);
    static Ref<GameObject> BuildScrollbar(Resources resources);
    static Ref<GameObject> BuildToggle(Resources resources);
    static Ref<GameObject> BuildInputField(Resources resources);
    static Ref<GameObject> BuildDropdown(Resources resources);
    static Ref<GameObject> BuildScrollView(Resources resources);

    static Ref<GameObject> NewElementRoot(Ref<System::String> name, Vector2 size);
    static Ref<GameObject> NewChildElement(Ref<System::String> name, Ref<GameObject> parent);
    // Parents without keeping the world position and takes the parent's layer, deep; nothing
    // without a live parent.
    static void AttachToParent(Ref<GameObject> child, Ref<GameObject> parent);
    static void SetLayerDeep(Ref<GameObject> object, int32_t layer);
    static void ApplyDefaultTextLook(Ref<Text> text);
};
} // namespace QuellinEngine::UI
