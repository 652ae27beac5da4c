#pragma once
// MeshSource: a mesh the generator works over instead of a terrain tile, with the rectangle it covers.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class MeshSource : public System::Object
{
    SCRIPT_CLASS(MeshSource, System::Object);

public:
    Rect rect;
    bool included = true;
    bool expanded;
    Ref<GameObject> gameObject;
    Ref<Transform> transform;
    Ref<QuellinEngine::MeshFilter> meshFilter;
    Ref<QuellinEngine::Mesh> mesh;
    Ref<QuellinEngine::Component> extraComponent;
};
} // namespace Game::ScriptAssembly
