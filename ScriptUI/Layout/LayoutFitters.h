#pragma once
// QuellinEngine.UI.ContentSizeFitter and AspectRatioFitter: self drivers that size their own rect
// transform. The content size fitter reads its object's minimum or preferred size in the layout
// arrange passes; the aspect ratio fitter keeps a width-to-height ratio at once on every change.
//
//     panel->AddComponent<ContentSizeFitter>()->set_heightFit(SizeFitMode::Preferred);
//     Ref<AspectRatioFitter> f = picture->AddComponent<AspectRatioFitter>();
//     f->set_aspectRatio(16.0f / 9.0f);
//     f->set_fitMode(AspectFitMode::FitInsideParent);
#include "ScriptAPI/Vector2.h"
#include "ScriptUI/EventSystems/UIComponentBase.h"
#include "ScriptUI/Layout/LayoutInterfaces.h"
#include "scriptrt/Enum.h"

namespace QuellinEngine
{
class RectTransform;
}

namespace QuellinEngine::UI
{
enum class SizeFitMode : int32_t
{
    None = 0,
    Minimum = 1,
    Preferred = 2,
};
SCRIPT_ENUM(SizeFitMode, "QuellinEngine.UI", None, Minimum, Preferred);

enum class AspectFitMode : int32_t
{
    None = 0,
    HeightFromWidth = 1,
    WidthFromHeight = 2,
    FitInsideParent = 3,
    CoverParent = 4,
};
SCRIPT_ENUM(AspectFitMode, "QuellinEngine.UI", None, HeightFromWidth, WidthFromHeight, FitInsideParent, CoverParent);

class ContentSizeFitter : public EventSystems::UIComponentBase, public ILayoutSelfDriver
{
    SCRIPT_CLASS(ContentSizeFitter, EventSystems::UIComponentBase);

public:
    SizeFitMode get_widthFit() { return m_HorizontalFit; }
    void set_widthFit(SizeFitMode value);
    SizeFitMode get_heightFit() { return m_VerticalFit; }
    void set_heightFit(SizeFitMode value);
    Ref<RectTransform> get_rectTransform();

    void ArrangeHorizontal() override;
    void ArrangeVertical() override;
    void MarkDirty();
    void FitAxis(int32_t axis);

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

private:
    SizeFitMode m_HorizontalFit;
    SizeFitMode m_VerticalFit;
    Ref<RectTransform> m_Rect;
};

class AspectRatioFitter : public EventSystems::UIComponentBase, public ILayoutSelfDriver
{
    SCRIPT_CLASS(AspectRatioFitter, EventSystems::UIComponentBase);

public:
    void ctor();

    AspectFitMode get_fitMode() { return m_AspectMode; }
    void set_fitMode(AspectFitMode value);
    float get_aspectRatio() { return m_AspectRatio; }
    void set_aspectRatio(float value);
    Ref<RectTransform> get_rectTransform();

    void ArrangeHorizontal() override {}
    void ArrangeVertical() override {}
    // A ratio of 0 or less, or not finite, drives nothing: its sizes would be infinite or NaN.
    void UpdateRect();
    Vector2 ParentSize();
    float SizeDeltaForSize(float size, int32_t axis);

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

private:
    AspectFitMode m_AspectMode;
    float m_AspectRatio;
    Ref<RectTransform> m_Rect;
};
} // namespace QuellinEngine::UI
