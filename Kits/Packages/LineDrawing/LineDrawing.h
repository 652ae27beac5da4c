#pragma once
// LineDrawing: lines a fixed number of pixels wide over a list of world points, for overlays that
// must read the same at every zoom (range rings, impact rings).
//
//     Ref<Line> ring = Line::New("RangeRing"_s, List<Vector3>::New(129), texture, 3.0f);
//     ring->MakeCircle(centre, Vector3{0, 1, 0}, 800.0f, 128);   // 129 points, the last the first
//     ring->set_color(Color32(0, 0, 255, 127));
//     ring->set_layer(22);                                        // clamped to 0 ... 31
//     ring->material = ringMaterial;
//     ring->Draw();                                               // shown from now on
//     Line::Destroy(ring);                                        // its object goes at once
//
// `Draw` makes the line's hidden object (a mesh filter and a mesh renderer on the line's layer)
// and registers the line. Before each camera culls, every drawn line on a layer the camera sees is
// rebuilt for that camera: a strip of two vertices per point, each pushed half the width to
// either side across the line as the camera sees it, at the point's own depth, so the strip
// measures `width` pixels on that camera's screen at any distance. The mesh is in world space
// (the object stays at the origin); the strip's u runs 0 ... 1 along the points, v 0 ... 1 across;
// every vertex carries the line's colour. A point behind the camera keeps its world place.
//
// A line of fewer than two points, or with a point that is not finite, draws nothing and logs one
// warning; a strip that would get a non-finite vertex is left empty. No mesh ever holds a
// non-finite vertex. Main thread only.
#include <cstdint>

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace LineDrawing
{
using scriptrt::Ref;

class Line : public System::Object
{
    SCRIPT_CLASS(Line, System::Object);

public:
    using PointList = System::Collections::Generic::List<QuellinEngine::Vector3>;
    using LineList = System::Collections::Generic::List<Ref<Line>>;

    struct Statics
    {
        Ref<LineList> drawn;                             // the lines rebuilt before each cull
        Ref<QuellinEngine::CameraEventCallback> handler; // subscribed once, while any line is drawn
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    Ref<System::String> name;
    Ref<PointList> points;
    Ref<QuellinEngine::Texture> texture;
    float width; // pixels
    QuellinEngine::Color32 color;
    Ref<QuellinEngine::Material> material;
    // The hidden object that draws the strip, made by Draw.
    Ref<QuellinEngine::GameObject> holder;
    Ref<QuellinEngine::Mesh> mesh;
    Ref<QuellinEngine::MeshRenderer> meshRenderer;
    bool warned;

    void ctor(Ref<System::String> lineName, Ref<PointList> linePoints, Ref<QuellinEngine::Texture> lineTexture,
              float widthPixels);

    int32_t get_layer() { return layer; }
    // Layers beyond the engine's 32 are clamped into 0 ... 31.
    void set_layer(int32_t value);
    QuellinEngine::Color32 get_color() { return color; }
    void set_color(QuellinEngine::Color32 value);

    // Replaces the points with a circle of `segments` (at least 3) around `centre` in the plane
    // of `normal`: segments + 1 points, the last equal to the first. A radius that is negative or
    // not finite, or a centre or normal that is not finite, leaves no points (one warning).
    void MakeCircle(QuellinEngine::Vector3 centre, QuellinEngine::Vector3 normal, float radius, int32_t segments);
    // Shows the line from now on (again after a change of its points, colour, layer or material).
    void Draw();
    // Removes the line's object and stops drawing it; the points stay.
    static void Destroy(Ref<Line> line);

    // The strip for `camera` into the line's mesh; false (and an empty mesh) when the points
    // cannot make one. Done before each cull of a camera that sees the line's layer.
    bool BuildFor(Ref<QuellinEngine::Camera> camera);
    // Whether the line may be drawn: two points at least, all finite.
    bool PointsUsable();

    static void OnPreCull(Ref<QuellinEngine::Camera> camera);

private:
    int32_t layer;
    void Warn(Ref<System::String> what);
};
} // namespace LineDrawing
