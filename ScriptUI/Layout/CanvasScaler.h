#pragma once
// QuellinEngine.UI.CanvasScaler ("Layout/Canvas Scaler"): every frame, the root canvas's scale
// factor and reference pixels per unit, by a fixed factor, by the screen against a reference
// resolution, or by the screen's DPI; world-space canvases get the bitmap pixels per unit. The
// canvas is written only when a value changes; disabling gives it back 1 and 100.
//
//     Ref<CanvasScaler> scaler = canvasObject->AddComponent<CanvasScaler>();
//     scaler->set_scaleMode(CanvasScaleMode::ScaleWithScreen);
//     scaler->set_referenceResolution(Vector2{640, 480});
#include "ScriptAPI/Vector2.h"
#include "ScriptUI/EventSystems/UIComponentBase.h"
#include "scriptrt/Enum.h"

namespace QuellinEngine
{
class Canvas;
}

namespace QuellinEngine::UI
{
enum class CanvasScaleMode : int32_t
{
    FixedPixelSize = 0,
    ScaleWithScreen = 1,
    FixedPhysicalSize = 2,
};
SCRIPT_ENUM(CanvasScaleMode, "QuellinEngine.UI", FixedPixelSize, ScaleWithScreen, FixedPhysicalSize);

enum class ScreenMatchMode : int32_t
{
    BlendWidthHeight = 0,
    ExpandCanvas = 1,
    ShrinkCanvas = 2,
};
SCRIPT_ENUM(ScreenMatchMode, "QuellinEngine.UI", BlendWidthHeight, ExpandCanvas, ShrinkCanvas);

enum class PhysicalUnit : int32_t
{
    Centimetres = 0,
    Millimetres = 1,
    Inches = 2,
    Points = 3,
    Picas = 4,
};
SCRIPT_ENUM(PhysicalUnit, "QuellinEngine.UI", Centimetres, Millimetres, Inches, Points, Picas);

class CanvasScaler : public EventSystems::UIComponentBase
{
    SCRIPT_CLASS(CanvasScaler, EventSystems::UIComponentBase);

public:
    void ctor();

    CanvasScaleMode get_scaleMode() { return m_ScaleMode; }
    void set_scaleMode(CanvasScaleMode value) { m_ScaleMode = value; }
    float get_referencePixelsPerUnit() { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { m_ReferencePixelsPerUnit = value; }
    float get_scaleFactor() { return m_ScaleFactor; }
    void set_scaleFactor(float value);
    Vector2 get_referenceResolution() { return m_ReferenceResolution; }
    // A component within 0.00001 of 0 is stored as 0.00001 with its sign (0 counts as positive).
    void set_referenceResolution(Vector2 value);
    ScreenMatchMode get_screenMatchMode() { return m_ScreenMatchMode; }
    void set_screenMatchMode(ScreenMatchMode value) { m_ScreenMatchMode = value; }
    float get_widthHeightMatch() { return m_WidthHeightMatch; }
    void set_widthHeightMatch(float value) { m_WidthHeightMatch = value; }
    PhysicalUnit get_physicalUnit() { return m_PhysicalUnit; }
    void set_physicalUnit(PhysicalUnit value) { m_PhysicalUnit = value; }
    float get_fallbackScreenDpi() { return m_FallbackScreenDpi; }
    void set_fallbackScreenDpi(float value) { m_FallbackScreenDpi = value; }
    float get_spriteDpi() { return m_SpriteDpi; }
    void set_spriteDpi(float value);
    float get_bitmapPixelsPerUnit() { return m_BitmapPixelsPerUnit; }
    void set_bitmapPixelsPerUnit(float value) { m_BitmapPixelsPerUnit = value; }

    void OnEnable() override;
    void OnDisable() override;
    virtual void Update();
    virtual void ApplyScaling();
    virtual void ApplyWorldSpace();
    virtual void ApplyFixedPixelSize();
    virtual void ApplyScreenSize();
    virtual void ApplyPhysicalSize();
    void PushScaleFactor(float value);
    void PushReferencePixelsPerUnit(float value);

    // The screen-size rule's factor for a screen of `size` (also for a reference resolution that
    // came from stored data, which bypasses the setter's guard).
    float ScreenScaleFactor(Vector2 size);
    // Units of `unit` per inch; 1 for an unknown unit.
    static float UnitsPerInch(PhysicalUnit unit);

private:
    static float GuardedComponent(float v);

    CanvasScaleMode m_ScaleMode;
    float m_ReferencePixelsPerUnit;
    float m_ScaleFactor;
    Vector2 m_ReferenceResolution;
    ScreenMatchMode m_ScreenMatchMode;
    float m_WidthHeightMatch;
    PhysicalUnit m_PhysicalUnit;
    float m_FallbackScreenDpi;
    float m_SpriteDpi;
    float m_BitmapPixelsPerUnit;
    Ref<Canvas> m_Canvas;
    float m_PrevScaleFactor;
    float m_PrevReferencePixelsPerUnit;
};
} // namespace QuellinEngine::UI
