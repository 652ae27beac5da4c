#pragma once
// Shared pieces of the control tests: a graphic that records the fades it is asked for, an
// animator link that records triggers, and a fixture with an event system over a canvas.
#include <string>
#include <vector>

#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Core/Tests/ImageTestHelpers.h"
#include "ScriptUI/EventSystems/EventSystem.h"

namespace UITests
{
// Records every FadeToColor and FadeToAlpha (and still runs them).
class RecordingGraphic : public QuellinEngine::UI::Graphic
{
    SCRIPT_CLASS(RecordingGraphic, QuellinEngine::UI::Graphic);

public:
    struct Fade
    {
        QuellinEngine::Color color;
        float duration;
        bool alphaOnly;
    };
    void ctor() { Graphic::ctor(); }
    using Graphic::FadeToColor;
    void FadeToColor(QuellinEngine::Color target, float duration, bool ignoreTimeScale, bool useAlpha) override;
    void FadeToAlpha(float alpha, float duration, bool ignoreTimeScale) override;
    std::vector<Fade>& Fades();
    Fade Last() { return Fades().back(); }
};

// Records "ObjectName:Reset:Trigger" and "ObjectName:Set:Trigger"; `drivable` answers CanDrive.
class RecordingAnimatorLink : public QuellinEngine::UI::SelectableAnimatorLink
{
public:
    bool CanDrive(QuellinEngine::GameObject& object) override { return drivable; }
    void ResetTrigger(QuellinEngine::GameObject& object, Ref<System::String> trigger) override;
    void SetTrigger(QuellinEngine::GameObject& object, Ref<System::String> trigger) override;
    std::vector<std::string> calls;
    bool drivable = true;
};

void SetGroupInteractable(const Ref<QuellinEngine::CanvasGroup>& group, bool value);

class ControlWorldTest : public ImageWorldTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A control T with a RecordingGraphic as its transition graphic, under the canvas.
    template<class T>
    Ref<T> Control(const char* name, float x = 0, float y = 0, float w = 100, float h = 40)
    {
        Ref<RecordingGraphic> graphic = Add<RecordingGraphic>(name, canvasTransform, w, h);
        graphic->get_rectTransform()->set_anchoredPosition(QuellinEngine::Vector2(x, y));
        Ref<T> control = graphic->get_gameObject()->template AddComponent<T>();
        return control;
    }
    Ref<QuellinEngine::EventSystems::PointerEventInfo> Pointer(
        QuellinEngine::EventSystems::PointerButton button = QuellinEngine::EventSystems::PointerButton::Left,
        Ref<QuellinEngine::GameObject> press = nullptr);
    Ref<QuellinEngine::EventSystems::AxisEventInfo> Move(QuellinEngine::EventSystems::NavigationDirection d);
    Ref<QuellinEngine::EventSystems::UIEventInfo> Plain();
    Ref<RecordingGraphic> GraphicOf(const Ref<QuellinEngine::UI::Selectable>& s);
    Ref<QuellinEngine::GameObject> Selected() { return system->get_currentSelectedGameObject(); }

    Ref<QuellinEngine::GameObject> systemObject;
    Ref<QuellinEngine::EventSystems::EventSystem> system;
    Ref<QuellinEngine::Canvas> canvas;
    Ref<QuellinEngine::Transform> canvasTransform;
};
} // namespace UITests
