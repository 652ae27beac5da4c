#pragma once
// PaintTool: the generator's stamp painting tool: its canvas and entries.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class PaintTool : public System::Object
{
    SCRIPT_CLASS(PaintTool, System::Object);

public:
    Vector2 sizeA = Vector2(512, 512);
    float scaleA = 1.0f;
    bool clearCanvas = true;
    int32_t totalCount = 0;
    Ref<Texture2D> canvas;
    Vector2 canvasSize = Vector2(512, 512);
    Ref<List<Ref<PaintEntry>>> entries;
    Ref<PaintEntry> current;
    Text textA;

    void ctor();
};
} // namespace Game::ScriptAssembly
