#include "ScriptUI/Controls/TransitionRecords.h"

#include <bit>
#include <cstring>

#include "ScriptAPI/Color32.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/ValueLimitsAttribute.h"
#include "ScriptUI/Controls/Selectable.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
namespace
{
template<class T>
bool SameBoxed(const T& self, Ref<System::Object> other)
{
    System::Object* o = other.object();
    if (o == nullptr || o->GetClassInfo() != T::Class())
        return false;
    return self.EqualsValue(scriptrt::Unbox<T>(other));
}

template<class T>
bool SameEngineObject(const Ref<T>& a, const Ref<T>& b)
{
    return QuellinEngine::Object::op_Equality(Ref<QuellinEngine::Object>(a.object() ? a.get() : nullptr),
                                              Ref<QuellinEngine::Object>(b.object() ? b.get() : nullptr));
}

int32_t FloatBits(float f)
{
    return std::bit_cast<int32_t>(f);
}
} // namespace

TransitionColors TransitionColors::get_defaultColors()
{
    TransitionColors colors{};
    colors.m_NormalColor = Color32(255, 255, 255, 255);
    colors.m_HighlightedColor = Color32(245, 245, 245, 255);
    colors.m_PressedColor = Color32(200, 200, 200, 255);
    colors.m_DisabledColor = Color32(200, 200, 200, 128);
    colors.m_ColorMultiplier = 1.0f;
    colors.m_FadeDuration = 0.1f;
    return colors;
}

bool TransitionColors::EqualsValue(const TransitionColors& other) const
{
    return m_NormalColor == other.m_NormalColor && m_HighlightedColor == other.m_HighlightedColor &&
           m_PressedColor == other.m_PressedColor && m_DisabledColor == other.m_DisabledColor &&
           m_ColorMultiplier == other.m_ColorMultiplier && m_FadeDuration == other.m_FadeDuration;
}

bool TransitionColors::Equals(Ref<System::Object> other) const
{
    return SameBoxed(*this, other);
}

int32_t TransitionColors::GetHashCode() const
{
    // Colours compare within a tolerance, so only the exactly compared numbers feed the hash.
    return FloatBits(m_ColorMultiplier) * 31 ^ FloatBits(m_FadeDuration);
}

bool SpriteState::EqualsValue(const SpriteState& other) const
{
    return SameEngineObject(m_HighlightedSprite, other.m_HighlightedSprite) &&
           SameEngineObject(m_PressedSprite, other.m_PressedSprite) &&
           SameEngineObject(m_DisabledSprite, other.m_DisabledSprite);
}

bool SpriteState::Equals(Ref<System::Object> other) const
{
    return SameBoxed(*this, other);
}

int32_t SpriteState::GetHashCode() const
{
    return 0; // destroyed sprites equal none, so no identity can feed the hash
}

void TransitionTriggers::ctor()
{
    m_NormalTrigger = System::String::FromUTF8(kNormal);
    m_HighlightedTrigger = System::String::FromUTF8(kHighlighted);
    m_PressedTrigger = System::String::FromUTF8(kPressed);
    m_DisabledTrigger = System::String::FromUTF8(kDisabled);
}

Navigation Navigation::get_defaultNavigation()
{
    Navigation navigation{};
    navigation.m_Mode = NavigationMode::Automatic;
    return navigation;
}

bool Navigation::EqualsValue(const Navigation& other) const
{
    return m_Mode == other.m_Mode && SameEngineObject(m_SelectOnUp, other.m_SelectOnUp) &&
           SameEngineObject(m_SelectOnDown, other.m_SelectOnDown) &&
           SameEngineObject(m_SelectOnLeft, other.m_SelectOnLeft) &&
           SameEngineObject(m_SelectOnRight, other.m_SelectOnRight);
}

bool Navigation::Equals(Ref<System::Object> other) const
{
    return SameBoxed(*this, other);
}

int32_t Navigation::GetHashCode() const
{
    return int32_t(m_Mode);
}
} // namespace QuellinEngine::UI

#define UI_FORMER_FIELD(FIELD, KEY)                                         \
    SCRIPT_PRIVATE_FIELD(FIELD, SCRIPT_ATTR(QuellinEngine::SerializeField), \
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, KEY##_s))
SCRIPT_REFLECT(
    QuellinEngine::UI::TransitionColors, "QuellinEngine.UI", UI_FORMER_FIELD(m_NormalColor, "normalColor"),
    SCRIPT_PRIVATE_FIELD(m_HighlightedColor, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "highlightedColor"_s),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "m_SelectedColor"_s)),
    UI_FORMER_FIELD(m_PressedColor, "pressedColor"), UI_FORMER_FIELD(m_DisabledColor, "disabledColor"),
    SCRIPT_PRIVATE_FIELD(m_ColorMultiplier, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::ValueLimitsAttribute, 1.0f, 5.0f)),
    UI_FORMER_FIELD(m_FadeDuration, "fadeDuration"), SCRIPT_PROPERTY(normalColor), SCRIPT_PROPERTY(highlightedColor),
    SCRIPT_PROPERTY(pressedColor), SCRIPT_PROPERTY(disabledColor), SCRIPT_PROPERTY(tintMultiplier),
    SCRIPT_PROPERTY(fadeDuration), SCRIPT_PROPERTY(defaultColors), SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode),
    SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(QuellinEngine::UI::SpriteState, "QuellinEngine.UI",
               SCRIPT_PRIVATE_FIELD(
                   m_HighlightedSprite, SCRIPT_ATTR(QuellinEngine::SerializeField),
                   SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "highlightedSprite"_s),
                   SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "m_SelectedSprite"_s)),
               UI_FORMER_FIELD(m_PressedSprite, "pressedSprite"), UI_FORMER_FIELD(m_DisabledSprite, "disabledSprite"),
               SCRIPT_PROPERTY(highlightedSprite), SCRIPT_PROPERTY(pressedSprite), SCRIPT_PROPERTY(disabledSprite),
               SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(QuellinEngine::UI::TransitionTriggers, "QuellinEngine.UI",
               UI_FORMER_FIELD(m_NormalTrigger, "normalTrigger"),
               SCRIPT_PRIVATE_FIELD(
                   m_HighlightedTrigger, SCRIPT_ATTR(QuellinEngine::SerializeField),
                   SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "highlightedTrigger"_s),
                   SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "m_SelectedTrigger"_s)),
               UI_FORMER_FIELD(m_PressedTrigger, "pressedTrigger"),
               UI_FORMER_FIELD(m_DisabledTrigger, "disabledTrigger"), SCRIPT_PROPERTY(normalTrigger),
               SCRIPT_PROPERTY(highlightedTrigger), SCRIPT_PROPERTY(pressedTrigger), SCRIPT_PROPERTY(disabledTrigger),
               SCRIPT_CTOR(), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(QuellinEngine::UI::Navigation, "QuellinEngine.UI", UI_FORMER_FIELD(m_Mode, "mode"),
               UI_FORMER_FIELD(m_SelectOnUp, "selectOnUp"), UI_FORMER_FIELD(m_SelectOnDown, "selectOnDown"),
               UI_FORMER_FIELD(m_SelectOnLeft, "selectOnLeft"), UI_FORMER_FIELD(m_SelectOnRight, "selectOnRight"),
               SCRIPT_PROPERTY(mode), SCRIPT_PROPERTY(selectOnUp), SCRIPT_PROPERTY(selectOnDown),
               SCRIPT_PROPERTY(selectOnLeft), SCRIPT_PROPERTY(selectOnRight), SCRIPT_PROPERTY(defaultNavigation),
               SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode), SCRIPT_SERIALIZABLE);
