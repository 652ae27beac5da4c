#include "Runtime/ParticleModules/ShapeModule.h"

namespace
{
// NaN stays as it is, as with every clamp of the stored settings.
float Clamp(float value, float low, float high)
{
    value = value < low ? low : value;
    return value > high ? high : value;
}

// Not above 0 (NaN too) becomes the floor.
float AtLeast(float value, float floor)
{
    return value > floor ? value : floor;
}
} // namespace

void ShapeModule::Reset()
{
    enabled = true;
    type = kShapeCone;
    radius = 1.0f;
    angle = 25.0f;
    length = 5.0f;
    boxX = 1.0f;
    boxY = 1.0f;
    boxZ = 1.0f;
    arc = 360.0f;
    placementMode = kMeshPlacementVertex;
    meshMaterialIndex = 0;
    meshNormalOffset = 0.0f;
    meshScale = 1.0f;
    useMeshMaterialIndex = false;
    useMeshColors = true;
    alignToDirection = false;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
}

void ShapeModule::CheckConsistency()
{
    type = type < 0 ? 0 : type > kShapeBoxEdges ? static_cast<int32_t>(kShapeBoxEdges) : type;
    radius = AtLeast(radius, 0.01f);
    angle = Clamp(angle, 0.0f, 90.0f);
    length = AtLeast(length, 0.0f);
    boxX = AtLeast(boxX, 0.0f);
    boxY = AtLeast(boxY, 0.0f);
    boxZ = AtLeast(boxZ, 0.0f);
    arc = Clamp(arc, 0.0f, 360.0f);
    placementMode = placementMode < 0                        ? 0
                    : placementMode > kMeshPlacementTriangle ? kMeshPlacementTriangle
                                                             : placementMode;
    randomDirectionAmount = Clamp(randomDirectionAmount, 0.0f, 1.0f);
    sphericalDirectionAmount = Clamp(sphericalDirectionAmount, 0.0f, 1.0f);
}
