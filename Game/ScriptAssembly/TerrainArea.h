#pragma once
// TerrainArea: the world rectangle a tool set covers, the rectangle it had when last applied, the
// sampling grid and resolution choice, and the two captions of its panel.
//
//     area->SnapToGrid(Rect(14.9f, 0, 10.1f, 10));   // x edges 10 and 20 with a grid step of 10
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TerrainArea : public System::Object
{
    SCRIPT_CLASS(TerrainArea, System::Object);

public:
    bool enabled = true;
    Rect area = Rect(0, 0, 0, 0);
    Rect placementRect = Rect(0, 0, 0, 0);
    Rect previousArea = Rect(0, 0, 0, 0);
    Vector2 rotationCenter = Vector2(0, 0);
    Vector2 imageOffset = Vector2(0, 0);
    Vector3 rotation = Vector3(0, 0, 0);
    bool rotated = false;
    bool firstOption = true;
    bool secondOption = true;
    float resolution = 0.0f;
    float gridStepX = 0.0f;
    float gridStepY = 0.0f;
    float extentX = 0.0f;
    float extentZ = 0.0f;
    float gridStepCopyX = 0.0f;
    float gridStepCopyY = 0.0f;
    int32_t resolutionChoice = 0;
    Text stateCaption;
    Text choiceCaption;
    int32_t firstSize = 128;
    int32_t secondSize = 32;
    int32_t thirdSize = 2048;

    void RestoreArea();
    // `r` with its edges rounded to the grid steps (halves to the even step); the record is unchanged.
    Rect SnapToGrid(Rect r);
    void UpdateLabels();
};
} // namespace Game::ScriptAssembly
