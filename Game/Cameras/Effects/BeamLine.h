#pragma once
// Glowing lines drawn as small meshes whose shape the beam shader ("Game/BeamLine") finishes on the
// GPU: each vertex carries its own end of a segment in its position and the other end in its
// normal (a strip also carries the point ahead in its tangent), the place along and across the
// line in its first texture coordinates, and its corner offset in the second.
//
// BeamLine: one straight segment from `startPoint` to `endPoint` (local). The positions of a
// rebuilt segment sit `vertexSpread` around each end, so the mesh bounds always hold the drawn line
// (no culling of a line whose ends are off screen); the shader takes the spread back off, told it
// through the material's "_LineSpread". The shape made at start has unit offsets instead, on the
// start positions and the end normals ("_LineShape" 1), which the shader takes off likewise.
//
//     Ref<BeamLine> beam = laser->AddComponent<BeamLine>();   // needs a MeshFilter and a renderer
//     beam->set_EndPoint(Vector3{0, 0, 40});                   // vertices rebuilt at once
//     beam->set_LineColor(Color(1, 0.2f, 0.1f, 1));            // pushed in the next update
//
// BeamLineStrip: a polyline through three or more local points; fewer are refused (one error,
// old points and mesh kept).
//
// Both make their renderer's material their own at start, then either write their colour and width
// into it (`overrideMaterial`) or take them from it, and keep "_LineScale" at their transform's
// mean world scale. Colour and width changes reach the material once, in the next update.
//
// CameraFovShaderFeed: turns on the shader keyword "BEAM_LINE_FOV" and publishes its camera's field
// of view as the global "_BeamCameraFov" every frame, so beam widths keep their size on screen
// when the view zooms.
//
// MeshVertexRecord: the vertex positions of one mesh, kept by mesh deformation.
//
// ExposedPropertyAttribute marks the properties an inspector shows instead of the hidden fields
// behind them; nothing reads it at run time.
#include <cstdint>

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"

namespace Game
{
using scriptrt::Ref;

class ExposedPropertyAttribute : public System::Attribute
{
    SCRIPT_CLASS(ExposedPropertyAttribute, System::Attribute);
};

class MeshVertexRecord : public System::Object
{
    SCRIPT_CLASS(MeshVertexRecord, System::Object);

public:
    Ref<scriptrt::Array<QuellinEngine::Vector3>> vertices;
};

// The material names the beam components and shader share.
namespace BeamNames
{
Ref<System::String> LineWidth();  // "_LineWidth"
Ref<System::String> LineScale();  // "_LineScale"
Ref<System::String> LineSpread(); // "_LineSpread"
Ref<System::String> LineShape();  // "_LineShape": 1 for a segment's start shape, 0 once rebuilt
Ref<System::String> FovKeyword(); // "BEAM_LINE_FOV"
Ref<System::String> FovGlobal();  // "_BeamCameraFov"
} // namespace BeamNames

class BeamLine : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BeamLine, QuellinEngine::CodeBehaviour);

public:
    using Vector3 = QuellinEngine::Vector3;
    using Color = QuellinEngine::Color;

    bool colorDirty;
    bool widthDirty;
    Vector3 startPoint;
    Vector3 endPoint; // default (0, 0, 100)
    bool overrideMaterial;
    Color lineColor;
    float lineWidth;
    float vertexSpread; // default 100

    void ctor();

    // The shared shape of every segment: texture coordinates, corner offsets and the 18 indices.
    static Ref<scriptrt::Array<QuellinEngine::Vector2>> SharedTexCoords();
    static Ref<scriptrt::Array<QuellinEngine::Vector2>> SharedCornerOffsets();
    static Ref<scriptrt::Array<int32_t>> SharedTriangles();
    // (x + y + z) / 3 of the transform's world scale.
    static float LineScale(Ref<QuellinEngine::Transform> transform);

    Vector3 get_StartPoint() const { return startPoint; }
    void set_StartPoint(Vector3 value);
    Vector3 get_EndPoint() const { return endPoint; }
    void set_EndPoint(Vector3 value);
    bool get_OverrideMaterial() const { return overrideMaterial; }
    void set_OverrideMaterial(bool value) { overrideMaterial = value; }
    Color get_LineColor() const { return lineColor; }
    void set_LineColor(Color value);
    float get_LineWidth() const { return lineWidth; }
    void set_LineWidth(float value);

    // Rebuilds the positions and normals of the current mesh (none: nothing happens).
    void UpdateLineVertices(Vector3 start, Vector3 end);

    void Start();
    void Update();
};

class BeamLineStrip : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BeamLineStrip, QuellinEngine::CodeBehaviour);

public:
    using Vector3 = QuellinEngine::Vector3;
    using Color = QuellinEngine::Color;

    bool colorDirty;
    bool widthDirty;
    bool overrideMaterial;
    Color lineColor;
    float lineWidth;
    Ref<scriptrt::Array<Vector3>> linePoints;

    bool get_OverrideMaterial() const { return overrideMaterial; }
    void set_OverrideMaterial(bool value) { overrideMaterial = value; }
    Color get_LineColor() const { return lineColor; }
    void set_LineColor(Color value);
    float get_LineWidth() const { return lineWidth; }
    void set_LineWidth(float value);
    Ref<scriptrt::Array<Vector3>> get_LinePoints() const { return linePoints; }

    // Stores the points and gives the filter a new mesh through them; fewer than three (or none)
    // log an error and change nothing.
    void UpdateLineVertices(Ref<scriptrt::Array<Vector3>> points);

    void Start();
    void Update();
};

class CameraFovShaderFeed : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CameraFovShaderFeed, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Camera> targetCamera;

    void Start();
    void Update();
};
} // namespace Game
