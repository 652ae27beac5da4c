#pragma once
// The small records that configure a Selectable: the colour tint of each state
// (TransitionColors), the sprite of each state (SpriteState), the animator trigger of each state
// (TransitionTriggers, a shared object) and how move events leave the control (Navigation).
//
//     TransitionColors colors = TransitionColors::get_defaultColors();
//     colors.set_pressedColor(Color(0.6f, 0.6f, 0.6f, 1));
//     button->set_colors(colors);                       // refreshes the look on a real change
//     Navigation nav = Navigation::get_defaultNavigation();
//     nav.set_mode(NavigationMode::Explicit);
//     nav.set_selectOnDown(nextButton);
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class Sprite;
}

namespace QuellinEngine::UI
{
using scriptrt::Ref;
class Selectable;

struct TransitionColors
{
    SCRIPT_STRUCT(TransitionColors);

public:
    // A fresh copy of the default set: white, 245, 200 and 200 at half alpha (bytes ÷ 255).
    static TransitionColors get_defaultColors();

    Color get_normalColor() const { return m_NormalColor; }
    void set_normalColor(Color value) { m_NormalColor = value; }
    Color get_highlightedColor() const { return m_HighlightedColor; }
    void set_highlightedColor(Color value) { m_HighlightedColor = value; }
    Color get_pressedColor() const { return m_PressedColor; }
    void set_pressedColor(Color value) { m_PressedColor = value; }
    Color get_disabledColor() const { return m_DisabledColor; }
    void set_disabledColor(Color value) { m_DisabledColor = value; }
    float get_tintMultiplier() const { return m_ColorMultiplier; }
    void set_tintMultiplier(float value) { m_ColorMultiplier = value; }
    float get_fadeDuration() const { return m_FadeDuration; }
    void set_fadeDuration(float value) { m_FadeDuration = value; }

    // Colours within the engine's colour tolerance, multiplier and duration exactly equal.
    bool EqualsValue(const TransitionColors& other) const;
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const;
    friend bool operator==(const TransitionColors& a, const TransitionColors& b) { return a.EqualsValue(b); }
    friend bool operator!=(const TransitionColors& a, const TransitionColors& b) { return !a.EqualsValue(b); }

private:
    friend struct scriptrt::Reflect<TransitionColors>;
    Color m_NormalColor;
    Color m_HighlightedColor;
    Color m_PressedColor;
    Color m_DisabledColor;
    float m_ColorMultiplier;
    float m_FadeDuration;
};

struct SpriteState
{
    SCRIPT_STRUCT(SpriteState);

public:
    Ref<Sprite> get_highlightedSprite() const { return m_HighlightedSprite; }
    void set_highlightedSprite(Ref<Sprite> value) { m_HighlightedSprite = value; }
    Ref<Sprite> get_pressedSprite() const { return m_PressedSprite; }
    void set_pressedSprite(Ref<Sprite> value) { m_PressedSprite = value; }
    Ref<Sprite> get_disabledSprite() const { return m_DisabledSprite; }
    void set_disabledSprite(Ref<Sprite> value) { m_DisabledSprite = value; }

    // The three sprites pairwise equal as engine objects (a destroyed sprite equals none).
    bool EqualsValue(const SpriteState& other) const;
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const;

private:
    friend struct scriptrt::Reflect<SpriteState>;
    Ref<Sprite> m_HighlightedSprite;
    Ref<Sprite> m_PressedSprite;
    Ref<Sprite> m_DisabledSprite;
};

// Shared by reference between the controls that hold it; it has no equality of its own.
class TransitionTriggers : public System::Object
{
    SCRIPT_CLASS(TransitionTriggers, System::Object);

public:
    // The names the controls' animator controllers use.
    static constexpr const char* kNormal = "Normal";
    static constexpr const char* kHighlighted = "Highlighted";
    static constexpr const char* kPressed = "Pressed";
    static constexpr const char* kDisabled = "Disabled";

    void ctor();

    Ref<System::String> get_normalTrigger() { return m_NormalTrigger; }
    void set_normalTrigger(Ref<System::String> value) { m_NormalTrigger = value; }
    Ref<System::String> get_highlightedTrigger() { return m_HighlightedTrigger; }
    void set_highlightedTrigger(Ref<System::String> value) { m_HighlightedTrigger = value; }
    Ref<System::String> get_pressedTrigger() { return m_PressedTrigger; }
    void set_pressedTrigger(Ref<System::String> value) { m_PressedTrigger = value; }
    Ref<System::String> get_disabledTrigger() { return m_DisabledTrigger; }
    void set_disabledTrigger(Ref<System::String> value) { m_DisabledTrigger = value; }

private:
    friend struct scriptrt::Reflect<TransitionTriggers>;
    Ref<System::String> m_NormalTrigger;
    Ref<System::String> m_HighlightedTrigger;
    Ref<System::String> m_PressedTrigger;
    Ref<System::String> m_DisabledTrigger;
};

// Stored in scene data as a 32-bit value; Automatic is the two search bits together.
enum class NavigationMode : int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Automatic = 3,
    Explicit = 4,
};
SCRIPT_ENUM(NavigationMode, "QuellinEngine.UI", None, Horizontal, Vertical, Automatic, Explicit);

struct Navigation
{
    SCRIPT_STRUCT(Navigation);

public:
    // Automatic, no targets.
    static Navigation get_defaultNavigation();

    NavigationMode get_mode() const { return m_Mode; }
    void set_mode(NavigationMode value) { m_Mode = value; }
    Ref<Selectable> get_selectOnUp() const { return m_SelectOnUp; }
    void set_selectOnUp(Ref<Selectable> value) { m_SelectOnUp = value; }
    Ref<Selectable> get_selectOnDown() const { return m_SelectOnDown; }
    void set_selectOnDown(Ref<Selectable> value) { m_SelectOnDown = value; }
    Ref<Selectable> get_selectOnLeft() const { return m_SelectOnLeft; }
    void set_selectOnLeft(Ref<Selectable> value) { m_SelectOnLeft = value; }
    Ref<Selectable> get_selectOnRight() const { return m_SelectOnRight; }
    void set_selectOnRight(Ref<Selectable> value) { m_SelectOnRight = value; }

    // Same mode and the four targets pairwise equal as engine objects.
    bool EqualsValue(const Navigation& other) const;
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const;

private:
    friend struct scriptrt::Reflect<Navigation>;
    NavigationMode m_Mode;
    Ref<Selectable> m_SelectOnUp;
    Ref<Selectable> m_SelectOnDown;
    Ref<Selectable> m_SelectOnLeft;
    Ref<Selectable> m_SelectOnRight;
};
} // namespace QuellinEngine::UI
