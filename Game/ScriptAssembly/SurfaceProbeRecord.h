#pragma once
// SurfaceProbeRecord: what the last surface probe hit: height, steepness, normal and transform.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class SurfaceProbeRecord : public System::Object
{
    SCRIPT_CLASS(SurfaceProbeRecord, System::Object);

public:
    bool hit;
    float height;
    float steepness;
    Vector3 normal;
    Ref<Transform> hitTransform;
};
} // namespace Game::ScriptAssembly
