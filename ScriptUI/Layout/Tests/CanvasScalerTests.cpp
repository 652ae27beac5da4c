// The canvas scaler's three rules, its guarded setters, the world-space and nested cases, the
// pushes only on change and the neutral values on disable.
#include <cmath>

#include <gtest/gtest.h>

#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Screen.h"
#include "ScriptUI/Core/Tests/UITestWorld.h"
#include "ScriptUI/Layout/CanvasScaler.h"

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;

class CanvasScalerTest : public UIWorldTest
{
protected:
    Ref<CanvasScaler> Scaler(Ref<Canvas>& canvas)
    {
        Ref<GameObject> object = GameObject::New("scaled"_s);
        canvas = object->AddComponent<Canvas>();
        canvas->set_renderMode(RenderMode::ScreenSpaceOverlay); // a new canvas is in world space
        return object->AddComponent<CanvasScaler>();
    }
};

TEST_F(CanvasScalerTest, ScreenSizeRuleByMatchMode)
{
    Ref<Canvas> canvas;
    Ref<CanvasScaler> scaler = Scaler(canvas);
    struct Case
    {
        ScreenMatchMode mode;
        float match, expected;
    };
    const Case cases[] = {
        {ScreenMatchMode::BlendWidthHeight, 0, 2},
        {ScreenMatchMode::BlendWidthHeight, 1, 1.5f},
        {ScreenMatchMode::BlendWidthHeight, 0.5f, std::sqrt(3.0f)},
        {ScreenMatchMode::BlendWidthHeight, 2, 1.5f},
        {ScreenMatchMode::ExpandCanvas, 0, 1.5f},
        {ScreenMatchMode::ShrinkCanvas, 0, 2},
        {ScreenMatchMode(7), 0, 0},
    };
    scaler->set_referenceResolution(Vector2{800, 600});
    for (const Case& c : cases)
    {
        scaler->set_screenMatchMode(c.mode);
        scaler->set_widthHeightMatch(c.match);
        EXPECT_NEAR(scaler->ScreenScaleFactor(Vector2{1600, 900}), c.expected, 1e-5) << int(c.mode) << c.match;
    }
}

TEST_F(CanvasScalerTest, GuardedSettersAndUnitFactors)
{
    Ref<Canvas> canvas;
    Ref<CanvasScaler> scaler = Scaler(canvas);
    scaler->set_referenceResolution(Vector2{0, 600});
    EXPECT_EQ(scaler->get_referenceResolution(), (Vector2{0.00001f, 600}));
    scaler->set_referenceResolution(Vector2{-0.000001f, 600});
    EXPECT_EQ(scaler->get_referenceResolution().x, -0.00001f);
    scaler->set_scaleFactor(0);
    EXPECT_EQ(scaler->get_scaleFactor(), 0.01f);
    scaler->set_spriteDpi(0);
    EXPECT_EQ(scaler->get_spriteDpi(), 1);
    EXPECT_EQ(CanvasScaler::UnitsPerInch(PhysicalUnit::Centimetres), 2.54f);
    EXPECT_EQ(CanvasScaler::UnitsPerInch(PhysicalUnit::Picas), 6);
    EXPECT_EQ(CanvasScaler::UnitsPerInch(PhysicalUnit(9)), 1);
}

TEST_F(CanvasScalerTest, PhysicalSizeFromTheScreenDpiOrTheFallback)
{
    Ref<Canvas> canvas;
    Ref<CanvasScaler> scaler = Scaler(canvas);
    scaler->set_scaleMode(CanvasScaleMode::FixedPhysicalSize);
    const float screenDpi = Screen::get_dpi();
    const float dpi = screenDpi != 0 ? screenDpi : 96;
    scaler->ApplyScaling();
    EXPECT_NEAR(canvas->get_scaleFactor(), dpi / 72, 1e-4);
    EXPECT_NEAR(canvas->get_referencePixelsPerUnit(), 75, 1e-4);
    if (screenDpi == 0)
    {
        scaler->set_fallbackScreenDpi(326);
        scaler->ApplyScaling();
        EXPECT_NEAR(canvas->get_scaleFactor(), 4.5277777f, 1e-5);
    }
}

TEST_F(CanvasScalerTest, PushesOnlyOnChangeNeutralOnDisableWorldSpaceAndNested)
{
    Ref<Canvas> canvas;
    Ref<CanvasScaler> scaler = Scaler(canvas);
    scaler->set_scaleFactor(2);
    Frame();
    EXPECT_EQ(canvas->get_scaleFactor(), 2);
    canvas->set_scaleFactor(3); // written behind the scaler's back
    Frame();
    EXPECT_EQ(canvas->get_scaleFactor(), 3); // unchanged value: no canvas write
    scaler->set_enabled(false);
    EXPECT_EQ(canvas->get_scaleFactor(), 1);
    EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 100);
    scaler->set_enabled(true);
    EXPECT_EQ(canvas->get_scaleFactor(), 2);

    canvas->set_renderMode(RenderMode::WorldSpace);
    scaler->set_bitmapPixelsPerUnit(4);
    scaler->ApplyScaling();
    EXPECT_EQ(canvas->get_scaleFactor(), 4);

    Ref<Canvas> nested;
    Ref<CanvasScaler> inner = Scaler(nested);
    nested->get_transform()->SetParent(canvas->get_transform(), false);
    const float before = nested->get_scaleFactor();
    inner->set_scaleFactor(5);
    inner->ApplyScaling();
    EXPECT_EQ(nested->get_scaleFactor(), before);
}
} // namespace
} // namespace UITests
