#pragma once
// ObjectItem: one prefab of an object output: how its copies are scaled, turned, offset, boxed,
// probed and parented, and what was placed from it. `childEntries` holds the items of the child
// group placed inside each copy: items in an item, which a clone copies down to the engine's
// serialization depth.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ObjectItem : public System::Object
{
    SCRIPT_CLASS(ObjectItem, System::Object);

public:
    bool randomJitter = true;
    Ref<Transform> lookTarget;
    bool usePrefabScale = false;
    Ref<GameObject> prefab;
    Ref<GameObject> lastPlaced;
    Text prefabName;
    bool itemFlag = true;
    Color displayColor = Color(2, 2, 2, 1);
    Ref<Transform> parent;
    bool parentFlag = true;
    Text parentName;
    bool groupIntoParents = false;
    bool keepParentCounts = true;
    int32_t maxCount = 1;
    bool limitCount = false;
    bool countFlag = false;
    bool parentFromPlacement = false;
    Vector3 scaleMin = Vector3(1, 1, 1);
    Vector3 scaleMax = Vector3(1, 1, 1);
    float scaleSpreadY = 0.25f;
    float scaleSpreadZ = 0.25f;
    bool scaleFlagA = true;
    bool scaleFlagB = true;
    bool scaleFlagC = true;
    bool scaleFlagD = true;
    bool scaleFlagE = true;
    Ref<AnimationCurve> scaleCurve;
    Vector3 rotationMin = Vector3(0, 0, 0);
    Vector3 rotationMax = Vector3(0, 0, 0);
    bool rotationFlagA = false;
    bool rotationFlagB = false;
    bool rotationFlagC = false;
    bool rotationFlagD = false;
    bool rotationFlagE = false;
    Vector3 offsetMin = Vector3(0, 0, 0);
    Vector3 offsetMax = Vector3(0, 0, 0);
    bool placeOnGround = true;
    bool alignToNormal = false;
    Vector3 extraRotation = Vector3(0, 0, 0);
    bool faceAreaCenter = false;
    bool snapRotation = false;
    Vector3 snapStep = Vector3(0, 0, 0);
    Ref<ColorKeyInput> rotationSource;
    Vector3 boxSize = Vector3(0, 0, 0);
    int32_t boxList = 0;
    int32_t boxValueA = 0;
    int32_t boxValueB = 0;
    bool boxByScale = true;
    bool boxByOutput = true;
    Ref<List<Ref<PlacementBox>>> boxRecords;
    int32_t instanceNumber = 0;
    int32_t placedCount = 0;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    int32_t maxPerParent = 0;
    Vector3 meshSize = Vector3(0, 0, 0);
    Ref<ParentGroupSet> parentGroups;
    Text nameText;
    int32_t childGroup = 0;
    bool hasChildGroup = false;
    Text caption;
    bool markA = false;
    bool markB = false;
    Ref<List<Ref<ObjectItem>>> childEntries;
    bool raiseByHalfHeight = false;
    bool groundProbe = false;
    int32_t probeLayerMask = 0;
    float probeDistance = 20.0f;
    float probeHeight = 20.0f;
    float probeRadius = 1.0f;
    Vector3 probeDirection = Vector3(0, -1, 0);
    int32_t probeRay = 0;
    bool recordOnly = false;
    float sinkBySteepness = 0.0f;
    float clearRadius = 0.0f;
    float clearHeight = 0.0f;
    bool clearPlaced;
    bool runMark = false;

    void ctor();
    // The prefab's mesh statistics; zeros without a live prefab; unchanged when the prefab has no
    // live mesh filter or mesh.
    void ReadMeshStats();
};
} // namespace Game::ScriptAssembly
