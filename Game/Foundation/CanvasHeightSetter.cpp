#include "Game/Foundation/CanvasHeightSetter.h"

#include <iterator>

#include "Generated/GameNames.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Object.h"
#include "ScriptUI/Layout/CanvasScaler.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace Options = GameNames::State::Options;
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
    QuellinEngine::Vector2 resolution = scaler->get_referenceResolution();
    resolution.y = float(height);
    scaler->set_referenceResolution(resolution);
}

void CanvasHeightSetter::ApplyToAll(int32_t index)
{
    Ref<scriptrt::Array<Ref<CanvasHeightSetter>>> all = QuellinEngine::Object::FindObjectsOfType<CanvasHeightSetter>();
    for (int32_t i = 0; i < all->get_Length(); ++i)
        (*all)[i]->ApplyUiSize(index);
}
} // namespace Game

SCRIPT_REFLECT(Game::CanvasHeightSetter, "Game", SCRIPT_FIELD(heights, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(started, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnEnable),
               SCRIPT_METHOD(ApplyUiSize), SCRIPT_METHOD(ApplyToAll), SCRIPT_METHOD(HeightFor),
               SCRIPT_METHOD(CurrentUiSize), SCRIPT_STATIC_FIELD(uiSizeSource));
