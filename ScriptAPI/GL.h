#pragma once
// QuellinEngine.GL: immediate drawing through the graphics device, for OnPostRender and image
// effects: vertices between Begin and End in one of four modes, the device matrices saved and
// restored in a stack, and clears of the active target.
//
//     GL::PushMatrix();
//     GL::LoadOrtho();                          // 0..1 over the target
//     GL::Begin(GL::LINES);
//     GL::Color(Color(1, 0, 0, 1));
//     GL::Vertex3(0, 0, 0);
//     GL::Vertex3(1, 1, 0);
//     GL::End();
//     GL::PopMatrix();
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class GL : public System::Object
{
    SCRIPT_CLASS(GL, System::Object);

public:
    static constexpr int32_t LINES = 1;
    static constexpr int32_t TRIANGLES = 4;
    static constexpr int32_t TRIANGLE_STRIP = 5;
    static constexpr int32_t QUADS = 7;

    static void Vertex3(float x, float y, float z);
    static void Vertex(Vector3 v);
    static void Color(QuellinEngine::Color c);
    // Other modes raise QuellinException "Invalid mode for GL.Begin".
    static void Begin(int32_t mode);
    static void End();
    static void LoadOrtho();
    static void PushMatrix();
    static void PopMatrix();
    static void SetRevertBackfacing(bool revertBackFaces);
    // Depth (and stencil) and colour as asked; depth 1 by default.
    static void Clear(bool clearDepth, bool clearColor, QuellinEngine::Color backgroundColor, float depth = 1.0f);
};
} // namespace QuellinEngine
