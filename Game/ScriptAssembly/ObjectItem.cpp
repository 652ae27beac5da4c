#include "Game/ScriptAssembly/ObjectItem.h"

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include <cmath>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/IO.h"
#include "scriptrt/Reflect.h"
#include "Kits/Packages/ScriptLanguage/Dynamic.h"
#include "ScriptAPI/Renderer.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/Streams.h"

SCRIPT_REFLECT(
    Game::ScriptAssembly::ObjectItem, "Game.ScriptAssembly", SCRIPT_FIELD(randomJitter), SCRIPT_FIELD(lookTarget),
    SCRIPT_FIELD(usePrefabScale), SCRIPT_FIELD(prefab), SCRIPT_FIELD(lastPlaced), SCRIPT_FIELD(prefabName),
    SCRIPT_FIELD(itemFlag), SCRIPT_FIELD(displayColor), SCRIPT_FIELD(parent), SCRIPT_FIELD(parentFlag),
    SCRIPT_FIELD(parentName), SCRIPT_FIELD(groupIntoParents), SCRIPT_FIELD(keepParentCounts), SCRIPT_FIELD(maxCount),
    SCRIPT_FIELD(limitCount), SCRIPT_FIELD(countFlag), SCRIPT_FIELD(parentFromPlacement), SCRIPT_FIELD(scaleMin),
    SCRIPT_FIELD(scaleMax), SCRIPT_FIELD(scaleSpreadY), SCRIPT_FIELD(scaleSpreadZ), SCRIPT_FIELD(scaleFlagA),
    SCRIPT_FIELD(scaleFlagB), SCRIPT_FIELD(scaleFlagC), SCRIPT_FIELD(scaleFlagD), SCRIPT_FIELD(scaleFlagE),
    SCRIPT_FIELD(scaleCurve), SCRIPT_FIELD(rotationMin), SCRIPT_FIELD(rotationMax), SCRIPT_FIELD(rotationFlagA),
    SCRIPT_FIELD(rotationFlagB), SCRIPT_FIELD(rotationFlagC), SCRIPT_FIELD(rotationFlagD), SCRIPT_FIELD(rotationFlagE),
    SCRIPT_FIELD(offsetMin), SCRIPT_FIELD(offsetMax), SCRIPT_FIELD(placeOnGround), SCRIPT_FIELD(alignToNormal),
    SCRIPT_FIELD(extraRotation), SCRIPT_FIELD(faceAreaCenter), SCRIPT_FIELD(snapRotation), SCRIPT_FIELD(snapStep),
    SCRIPT_FIELD(rotationSource), SCRIPT_FIELD(boxSize), SCRIPT_FIELD(boxList), SCRIPT_FIELD(boxValueA),
    SCRIPT_FIELD(boxValueB), SCRIPT_FIELD(boxByScale), SCRIPT_FIELD(boxByOutput), SCRIPT_FIELD(boxRecords),
    SCRIPT_FIELD(instanceNumber), SCRIPT_FIELD(placedCount), SCRIPT_FIELD(vertexCount), SCRIPT_FIELD(indexCount),
    SCRIPT_FIELD(maxPerParent), SCRIPT_FIELD(meshSize), SCRIPT_FIELD(parentGroups), SCRIPT_FIELD(nameText),
    SCRIPT_FIELD(childGroup), SCRIPT_FIELD(hasChildGroup), SCRIPT_FIELD(caption), SCRIPT_FIELD(markA),
    SCRIPT_FIELD(markB), SCRIPT_FIELD(childEntries), SCRIPT_FIELD(raiseByHalfHeight), SCRIPT_FIELD(groundProbe),
    SCRIPT_FIELD(probeLayerMask), SCRIPT_FIELD(probeDistance), SCRIPT_FIELD(probeHeight), SCRIPT_FIELD(probeRadius),
    SCRIPT_FIELD(probeDirection), SCRIPT_FIELD(probeRay), SCRIPT_FIELD(recordOnly), SCRIPT_FIELD(sinkBySteepness),
    SCRIPT_FIELD(clearRadius), SCRIPT_FIELD(clearHeight), SCRIPT_FIELD(clearPlaced), SCRIPT_FIELD(runMark),
    SCRIPT_METHOD(ReadMeshStats), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void ObjectItem::ctor()
{
    scaleCurve = AnimationCurve::Linear(0, 0, 1, 1);
    rotationSource = ColorKeyInput::New();
    boxRecords = List<Ref<PlacementBox>>::New();
    parentGroups = ParentGroupSet::New();
    nameText = System::String::Empty();
    caption = "Object"_s;
    childEntries = List<Ref<ObjectItem>>::New();
}

void ObjectItem::ReadMeshStats()
{
    if (!prefab)
    {
        maxPerParent = 0;
        meshSize = Vector3(0, 0, 0);
        vertexCount = 0;
        indexCount = 0;
        return;
    }
    Ref<QuellinEngine::MeshFilter> filter = prefab->GetComponent<QuellinEngine::MeshFilter>();
    if (!filter)
        return;
    Ref<QuellinEngine::Mesh> mesh = filter->get_sharedMesh();
    if (!mesh)
        return;
    meshSize = mesh->get_bounds().get_size();
    vertexCount = mesh->get_vertexCount();
    maxPerParent = vertexCount == 0 ? 0 : 63000 / vertexCount;
    Ref<Array<int32_t>> triangles = mesh->get_triangles();
    indexCount = triangles ? int32_t(triangles->get_Length()) : 0;
}
} // namespace Game::ScriptAssembly
