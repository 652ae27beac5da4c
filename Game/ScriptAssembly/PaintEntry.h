#pragma once
// PaintEntry: one stamp of the paint tool: its sheet cell, scale and rotation bounds, tint, pixel ranges and count.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class PaintEntry : public System::Object
{
    SCRIPT_CLASS(PaintEntry, System::Object);

public:
    bool enabled = true;
    Ref<List<Vector2>> positions;
    int32_t blendMode = 0;
    float cellX = 0.0f;
    float cellY = 0.0f;
    float cellOriginX = 0.0f;
    float cellOriginY = 0.0f;
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    float halfCellWidth = 0.0f;
    float halfCellHeight = 0.0f;
    int32_t cellsX = 1;
    int32_t cellsY = 1;
    float stepX = 0.0f;
    float stepY = 0.0f;
    Vector2 scaleMin = Vector2(1, 1);
    Vector2 scaleMax = Vector2(1, 1);
    bool flagA = true;
    bool flagB = true;
    bool flagC = true;
    bool flagD = true;
    bool flagE = true;
    Color tint = Color(1, 1, 1, 1);
    float brightness = 1.0f;
    float rotation = 0.0f;
    float rotationMin = -180.0f;
    float rotationMax = 180.0f;
    Ref<ColorRangeSet> ranges;
    Ref<Texture2D> stamp;
    int32_t count = 100;
    bool done = false;

    void ctor();
};
} // namespace Game::ScriptAssembly
