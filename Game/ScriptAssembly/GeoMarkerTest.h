#pragma once
// GeoMarkerTest: puts a marker cube at the world position of each of its geographic points, with
// the world origin at `origin` and one world unit a metre at the origin's ground resolution; logs
// each cube's position converted back to longitude and latitude.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class MapViewer;

class GeoMarkerTest : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(GeoMarkerTest, QuellinEngine::CodeBehaviour);

public:
    Ref<MapViewer> map;
    Ref<GeoPoint> origin;
    // At least three points; Start replaces the third.
    Ref<Array<Ref<GeoPoint>>> points;
    // World x and z of the origin.
    Vector2 offset = Vector2(0, -27);

    void ctor();
    void Start();
    // (longitude, latitude) of a world position.
    Vector2 WorldToGeo(Vector3 position);
    // (world x, world z) of a geographic point; z grows northwards.
    Vector2 GeoToWorld(double latitude, double longitude);
    void Main() {}
};
} // namespace Game::ScriptAssembly
