#include "ScriptUI/Layout/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Display.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/SerializeField.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::UI
{
void CanvasScaler::ctor()
{
    m_ReferencePixelsPerUnit = 100;
    m_ScaleFactor = 1;
    m_ReferenceResolution = Vector2{800, 600};
    m_PhysicalUnit = PhysicalUnit::Points;
    m_FallbackScreenDpi = 96;
    m_SpriteDpi = 96;
    m_BitmapPixelsPerUnit = 1;
    m_PrevScaleFactor = 1;
    m_PrevReferencePixelsPerUnit = 100;
}

void CanvasScaler::set_scaleFactor(float value)
{
    m_ScaleFactor = std::max(0.01f, value);
}

void CanvasScaler::set_spriteDpi(float value)
{
    m_SpriteDpi = std::max(1.0f, value);
}

float CanvasScaler::GuardedComponent(float v)
{
    if (v > -0.00001f && v < 0.00001f)
        return v < 0 ? -0.00001f : 0.00001f;
    return v;
}

void CanvasScaler::set_referenceResolution(Vector2 value)
{
    m_ReferenceResolution = Vector2{GuardedComponent(value.x), GuardedComponent(value.y)};
}

void CanvasScaler::OnEnable()
{
    m_Canvas = GetComponent<Canvas>();
    ApplyScaling();
}

void CanvasScaler::OnDisable()
{
    PushScaleFactor(1);
    PushReferencePixelsPerUnit(100);
}

void CanvasScaler::Update()
{
    ApplyScaling();
}

void CanvasScaler::ApplyScaling()
{
    if (m_Canvas == nullptr || !m_Canvas->get_isRootCanvas())
        return;
    if (m_Canvas->get_renderMode() == RenderMode::WorldSpace)
    {
        ApplyWorldSpace();
        return;
    }
    switch (m_ScaleMode)
    {
        case CanvasScaleMode::FixedPixelSize: ApplyFixedPixelSize(); break;
        case CanvasScaleMode::ScaleWithScreen: ApplyScreenSize(); break;
        case CanvasScaleMode::FixedPhysicalSize: ApplyPhysicalSize(); break;
        default: break;
    }
}

void CanvasScaler::ApplyWorldSpace()
{
    PushScaleFactor(m_BitmapPixelsPerUnit);
    PushReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyFixedPixelSize()
{
    PushScaleFactor(m_ScaleFactor);
    PushReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

float CanvasScaler::ScreenScaleFactor(Vector2 size)
{
    const float rx = size.x / GuardedComponent(m_ReferenceResolution.x);
    const float ry = size.y / GuardedComponent(m_ReferenceResolution.y);
    switch (m_ScreenMatchMode)
    {
        case ScreenMatchMode::BlendWidthHeight:
        {
            const float lx = std::log2(rx), ly = std::log2(ry);
            const float match = std::clamp(m_WidthHeightMatch, 0.0f, 1.0f);
            return std::pow(2.0f, lx + (ly - lx) * match);
        }
        case ScreenMatchMode::ExpandCanvas: return std::min(rx, ry);
        case ScreenMatchMode::ShrinkCanvas: return std::max(rx, ry);
        default: return 0;
    }
}

void CanvasScaler::ApplyScreenSize()
{
    Vector2 size{float(Screen::get_width()), float(Screen::get_height())};
    const int32_t display = m_Canvas->get_targetDisplay();
    Ref<scriptrt::Array<Ref<Display>>> displays = Display::S().displays;
    if (display > 0 && displays.object() != nullptr && display < displays->get_Length())
    {
        Ref<Display> target = (*displays)[display];
        size = Vector2{float(target->get_renderingWidth()), float(target->get_renderingHeight())};
    }
    PushScaleFactor(ScreenScaleFactor(size));
    PushReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

float CanvasScaler::UnitsPerInch(PhysicalUnit unit)
{
    switch (unit)
    {
        case PhysicalUnit::Centimetres: return 2.54f;
        case PhysicalUnit::Millimetres: return 25.4f;
        case PhysicalUnit::Inches: return 1;
        case PhysicalUnit::Points: return 72;
        case PhysicalUnit::Picas: return 6;
        default: return 1;
    }
}

void CanvasScaler::ApplyPhysicalSize()
{
    float dpi = Screen::get_dpi();
    if (dpi == 0)
        dpi = m_FallbackScreenDpi;
    const float f = UnitsPerInch(m_PhysicalUnit);
    PushScaleFactor(dpi / f);
    PushReferencePixelsPerUnit(m_ReferencePixelsPerUnit * f / m_SpriteDpi);
}

void CanvasScaler::PushScaleFactor(float value)
{
    if (value == m_PrevScaleFactor || m_Canvas == nullptr)
        return;
    m_Canvas->set_scaleFactor(value);
    m_PrevScaleFactor = value;
}

void CanvasScaler::PushReferencePixelsPerUnit(float value)
{
    if (value == m_PrevReferencePixelsPerUnit || m_Canvas == nullptr)
        return;
    m_Canvas->set_referencePixelsPerUnit(value);
    m_PrevReferencePixelsPerUnit = value;
}
} // namespace QuellinEngine::UI

#define UI_SCALER_FIELD(f) SCRIPT_PROTECTED_FIELD(f, SCRIPT_ATTR(QuellinEngine::SerializeField))
SCRIPT_REFLECT(QuellinEngine::UI::CanvasScaler, "QuellinEngine.UI", UI_SCALER_FIELD(m_ScaleMode),
               UI_SCALER_FIELD(m_ReferencePixelsPerUnit), UI_SCALER_FIELD(m_ScaleFactor),
               UI_SCALER_FIELD(m_ReferenceResolution), UI_SCALER_FIELD(m_ScreenMatchMode),
               UI_SCALER_FIELD(m_WidthHeightMatch), UI_SCALER_FIELD(m_PhysicalUnit),
               UI_SCALER_FIELD(m_FallbackScreenDpi), UI_SCALER_FIELD(m_SpriteDpi),
               UI_SCALER_FIELD(m_BitmapPixelsPerUnit), SCRIPT_PRIVATE_FIELD(m_Canvas, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_PrevScaleFactor, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_PrevReferencePixelsPerUnit, SCRIPT_NONSERIALIZED), SCRIPT_PROPERTY(scaleMode),
               SCRIPT_PROPERTY(referencePixelsPerUnit), SCRIPT_PROPERTY(scaleFactor),
               SCRIPT_PROPERTY(referenceResolution), SCRIPT_PROPERTY(screenMatchMode),
               SCRIPT_PROPERTY(widthHeightMatch), SCRIPT_PROPERTY(physicalUnit), SCRIPT_PROPERTY(fallbackScreenDpi),
               SCRIPT_PROPERTY(spriteDpi), SCRIPT_PROPERTY(bitmapPixelsPerUnit), SCRIPT_METHOD(ApplyScaling),
               SCRIPT_METHOD(ApplyWorldSpace), SCRIPT_METHOD(ApplyFixedPixelSize), SCRIPT_METHOD(ApplyScreenSize),
               SCRIPT_METHOD(ApplyPhysicalSize),
               SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<QuellinEngine::Canvas>()),
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Layout/Canvas Scaler"_s, 101));
