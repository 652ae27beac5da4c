#pragma once
// CanvasHeightSetter: sizes an interface by the player's interface-size option. It sits on a
// canvas root beside its CanvasScaler; size i (0-5) gives the scaler the reference height of entry
// i of the game's table (a smaller height draws the interface larger), the width kept.
//
//     CanvasHeightSetter::ApplyToAll(5);     // every setter of the loaded scenes: the largest size
//     setter->ApplyUiSize(2);                // this one; IndexOutOfRangeException outside 0-5
//
// On Start it applies the option the central state holds (read through `S().uiSizeSource`, which
// the central state installs; 0 without one), and again each time it is enabled after that (a
// change made while it was inactive reached no setter). An object without a CanvasScaler is left
// alone.
//
// A smaller reference height shrinks the canvas (in units) on every screen, and the layouts below
// it need room: with a `layoutSize` (the units its screens' controls need, edge-anchored ones
// counted by their distance from the edge) the setter lowers the height only as far as the canvas
// still holds that size on the current screen, and applies again when the screen's size changes.
// The larger sizes then grow the interface until the screen is full. On a screen narrower or lower
// than the layouts were drawn for (4:3, a small window) the height goes above the smallest size's
// as far as the layout needs, so every size shows the whole layout there too, drawn smaller.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Array.h"
#include "scriptrt/Delegate.h"

namespace Game
{
using scriptrt::Ref;

SCRIPT_DELEGATE(UiSizeSource, "Game", int32_t());

class CanvasHeightSetter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CanvasHeightSetter, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kSizeCount = 6;

    Ref<scriptrt::Array<int32_t>> heights; // made on first use from the game's table
    // The canvas units the layouts below need; zero: no limit.
    QuellinEngine::Vector2 layoutSize;

    struct Statics
    {
        Ref<UiSizeSource> uiSizeSource;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    void Start();
    void OnEnable();
    void Update();
    void ApplyUiSize(int32_t index);
    // ApplyUiSize as on a screen of `screen` pixels (ApplyUiSize gives it the current screen's).
    void ApplyUiSizeOn(int32_t index, QuellinEngine::Vector2 screen);
    // Every setter in the loaded scenes applies `index`.
    static void ApplyToAll(int32_t index);
    // The reference height of size `index` in the game's table.
    static int32_t HeightFor(int32_t index);
    // The option the central state holds, 0 without a source.
    static int32_t CurrentUiSize();
    // The reference height, at least `wanted`, with which a scaler blending width and height by
    // `match` keeps a canvas of `screen` pixels at least `layout` units wide and high (`wanted`
    // itself when it does already, or when nothing is to be kept).
    static float HeightKeepingLayout(QuellinEngine::Vector2 screen, float referenceWidth, float wanted, float match,
                                     QuellinEngine::Vector2 layout);

private:
    bool started = false;
    int32_t appliedIndex = -1;
    QuellinEngine::Vector2 appliedScreen;
};
} // namespace Game
