#include "Game/Foundation/CanvasHeightSetter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Generated/GameNames.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Screen.h"
#include "ScriptUI/Layout/CanvasScaler.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace Options = GameNames::State::Options;

namespace
{
QuellinEngine::Vector2 ScreenPixels()
{
    return {float(QuellinEngine::Screen::get_width()), float(QuellinEngine::Screen::get_height())};
}
} // namespace
static_assert(std::size(Options::InterfaceHeights) == CanvasHeightSetter::kSizeCount,
              "the contract lists one reference height per interface size");

int32_t CanvasHeightSetter::HeightFor(int32_t index)
{
    if (index < 0 || index >= kSizeCount)
        scriptrt::Throw(System::IndexOutOfRangeException::New());
    return Options::InterfaceHeights[index];
}

int32_t CanvasHeightSetter::CurrentUiSize()
{
    Ref<UiSizeSource> source = S().uiSizeSource;
    return source != nullptr ? source->Invoke() : 0;
}

void CanvasHeightSetter::Start()
{
    heights = nullptr; // made afresh from the game's table
    started = true;
    ApplyUiSize(CurrentUiSize());
}

void CanvasHeightSetter::OnEnable()
{
    // An interface hidden while the option changed (the navigator's canvas under the view-model
    // menu) is not among the setters a change reaches: it takes the size when it shows again.
    // The first enabling is left to Start, after the scene's start-up has made the state.
    if (started)
        ApplyUiSize(CurrentUiSize());
}

void CanvasHeightSetter::ApplyUiSize(int32_t index)
{
    ApplyUiSizeOn(index, ScreenPixels());
}

void CanvasHeightSetter::ApplyUiSizeOn(int32_t index, QuellinEngine::Vector2 screen)
{
    // Not saved with the scene (a loaded one would be empty): made on first use.
    if (heights == nullptr || heights->get_Length() != kSizeCount)
    {
        heights = scriptrt::Array<int32_t>::New(kSizeCount);
        for (int32_t i = 0; i < kSizeCount; ++i)
            (*heights)[i] = Options::InterfaceHeights[i];
    }
    const int32_t height = (*heights)[index]; // outside 0-5: the array's index error
    Ref<QuellinEngine::UI::CanvasScaler> scaler = GetComponent<QuellinEngine::UI::CanvasScaler>();
    if (scaler == nullptr)
        return;
    appliedIndex = index;
    appliedScreen = screen;
    QuellinEngine::Vector2 resolution = scaler->get_referenceResolution();
    resolution.y = float(height);
    if (scaler->get_scaleMode() == QuellinEngine::UI::CanvasScaleMode::ScaleWithScreen &&
        scaler->get_screenMatchMode() == QuellinEngine::UI::ScreenMatchMode::BlendWidthHeight)
    {
        resolution.y =
            HeightKeepingLayout(appliedScreen, resolution.x, resolution.y, scaler->get_widthHeightMatch(), layoutSize);
    }
    scaler->set_referenceResolution(resolution);
}

void CanvasHeightSetter::Update()
{
    // A window resized or a device turned: the same size may need another height on the new shape.
    if (appliedIndex < 0 || layoutSize.x <= 0 || layoutSize.y <= 0)
        return;
    const QuellinEngine::Vector2 screen = ScreenPixels();
    if (screen.x != appliedScreen.x || screen.y != appliedScreen.y)
        ApplyUiSize(appliedIndex);
}

float CanvasHeightSetter::HeightKeepingLayout(QuellinEngine::Vector2 screen, float referenceWidth, float wanted,
                                              float match, QuellinEngine::Vector2 layout)
{
    if (match <= 0 || layout.x <= 0 || layout.y <= 0 || screen.x <= 0 || screen.y <= 0 || referenceWidth <= 0 ||
        wanted <= 0)
        return wanted;
    match = std::min(match, 1.0f);
    // The scaler's factor: between the width's and the height's ratio on a log scale.
    const double scale = std::exp((1.0 - match) * std::log(double(screen.x) / referenceWidth) +
                                  match * std::log(double(screen.y) / wanted));
    // The largest factor that leaves the canvas `layout` units in both directions.
    const double most = std::min(double(screen.x) / layout.x, double(screen.y) / layout.y);
    if (scale <= most)
        return wanted;
    // The factor goes as the height to the power -match.
    return float(wanted * std::pow(scale / most, 1.0 / match));
}

void CanvasHeightSetter::ApplyToAll(int32_t index)
{
    Ref<scriptrt::Array<Ref<CanvasHeightSetter>>> all = QuellinEngine::Object::FindObjectsOfType<CanvasHeightSetter>();
    for (int32_t i = 0; i < all->get_Length(); ++i)
        (*all)[i]->ApplyUiSize(index);
}
} // namespace Game

SCRIPT_REFLECT(Game::CanvasHeightSetter, "Game", SCRIPT_FIELD(heights, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(layoutSize),
               SCRIPT_PRIVATE_FIELD(started, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(appliedIndex, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(appliedScreen, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnEnable),
               SCRIPT_METHOD(Update), SCRIPT_METHOD(HeightKeepingLayout), SCRIPT_METHOD(ApplyUiSize),
               SCRIPT_METHOD(ApplyUiSizeOn), SCRIPT_METHOD(ApplyToAll), SCRIPT_METHOD(HeightFor),
               SCRIPT_METHOD(CurrentUiSize), SCRIPT_STATIC_FIELD(uiSizeSource));
