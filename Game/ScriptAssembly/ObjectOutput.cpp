#include "Game/ScriptAssembly/ObjectOutput.h"

#include "Game/ScriptAssembly/RecordLists.h"
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "ScriptAPI/Object.h"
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

SCRIPT_REFLECT(Game::ScriptAssembly::ObjectOutput, "Game.ScriptAssembly", SCRIPT_FIELD(enabled),
               SCRIPT_FIELD(displayColor), SCRIPT_FIELD(flagA), SCRIPT_FIELD(allWeightsFlag),
               SCRIPT_FIELD(allEntriesFlag), SCRIPT_FIELD(factor), SCRIPT_FIELD(flagB), SCRIPT_FIELD(caption),
               SCRIPT_FIELD(scaleFactor), SCRIPT_FIELD(neighbourWindowX), SCRIPT_FIELD(neighbourWindowZ),
               SCRIPT_FIELD(alignToNeighbour), SCRIPT_FIELD(snapNeighbourRotation), SCRIPT_FIELD(neighbourStepX),
               SCRIPT_FIELD(neighbourStepY), SCRIPT_FIELD(neighbourStepZ), SCRIPT_FIELD(positions),
               SCRIPT_FIELD(placedCount), SCRIPT_FIELD(rotations), SCRIPT_FIELD(items), SCRIPT_FIELD(choice),
               SCRIPT_FIELD(colorKey), SCRIPT_FIELD(sourceParent), SCRIPT_FIELD(removeDuplicates),
               SCRIPT_FIELD(pointsMode), SCRIPT_FIELD(pointCount), SCRIPT_FIELD(runMark),
               SCRIPT_METHOD(CopyItemSettingsA), SCRIPT_METHOD(CopyItemSettingsB), SCRIPT_METHOD(CopyItemSettingsC),
               SCRIPT_METHOD(CopyItemSettingsD), SCRIPT_METHOD(SwapItems), SCRIPT_METHOD(UpdateCaption),
               SCRIPT_METHOD(DeepCopy), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void ObjectOutput::ctor()
{
    caption = "Object"_s;
    positions = List<Vector3>::New();
    rotations = List<Vector3>::New();
    items = List<Ref<ObjectItem>>::New();
    choice = WeightedChoice::New();
    colorKey = ColorKeyInput::New();
}

namespace
{
void Mark(Ref<ObjectItem> item)
{
    if (item->displayColor.r > 0.5f)
        item->displayColor = item->displayColor + Color(-0.5f, 0, -0.5f, 0);
}

// The copies' one frame: every item taking part gets `copy` (but the source) and the mark.
template<class Copy>
void ForItems(Ref<ObjectOutput> output, int32_t sourceIndex, bool includeDisabled, Copy copy)
{
    for (int32_t i = 0; i < output->items->get_Count(); ++i)
    {
        if (!output->choice->enabled->get_Item(i) && !includeDisabled)
            continue;
        Ref<ObjectItem> item = output->items->get_Item(i);
        copy(item, i != sourceIndex);
        Mark(item);
    }
}
} // namespace

void ObjectOutput::CopyItemSettingsA(Ref<ObjectItem> source, int32_t sourceIndex, bool includeDisabled)
{
    ForItems(Ref<ObjectOutput>(this), sourceIndex, includeDisabled, [&](Ref<ObjectItem> item, bool other) {
        item->ReadMeshStats();
        QuellinEngine::Debug::Log(ScriptLanguage::Dynamic::Concat(
            "Object item prefab: "_s, item->prefab ? Ref<System::Object>(item->prefab->get_name()) : nullptr));
        if (!other)
            return;
        item->parent = source->parent;
        item->parentFlag = source->parentFlag;
        item->groupIntoParents = source->groupIntoParents;
        item->keepParentCounts = source->keepParentCounts;
        item->maxCount = source->maxCount;
        item->limitCount = source->limitCount;
        item->countFlag = source->countFlag;
    });
}

void ObjectOutput::CopyItemSettingsB(Ref<ObjectItem> source, int32_t sourceIndex, bool includeDisabled)
{
    ForItems(Ref<ObjectOutput>(this), sourceIndex, includeDisabled, [&](Ref<ObjectItem> item, bool other) {
        if (!other)
            return;
        item->randomJitter = source->randomJitter;
        item->lookTarget = source->lookTarget;
        item->usePrefabScale = source->usePrefabScale;
        item->scaleMin = source->scaleMin;
        item->scaleMax = source->scaleMax;
        item->scaleSpreadY = source->scaleSpreadY;
        item->scaleSpreadZ = source->scaleSpreadZ;
        item->scaleFlagA = source->scaleFlagA;
        item->scaleFlagB = source->scaleFlagB;
        item->scaleFlagC = source->scaleFlagC;
        item->scaleFlagD = source->scaleFlagD;
        item->scaleFlagE = source->scaleFlagE;
        item->rotationMin = source->rotationMin;
        item->rotationMax = source->rotationMax;
        item->rotationFlagA = source->rotationFlagA;
        item->rotationFlagB = source->rotationFlagB;
        item->rotationFlagC = source->rotationFlagC;
        item->rotationFlagD = source->rotationFlagD;
        item->rotationFlagE = source->rotationFlagE;
        item->offsetMin = source->offsetMin;
        item->offsetMax = source->offsetMax;
        item->placeOnGround = source->placeOnGround;
        item->groundProbe = source->groundProbe;
        item->probeLayerMask = source->probeLayerMask;
        item->probeDistance = source->probeDistance;
        item->probeHeight = source->probeHeight;
        item->probeRadius = source->probeRadius;
        item->probeDirection = source->probeDirection;
        item->probeRay = source->probeRay;
        item->scaleCurve = AnimationCurve::New(source->scaleCurve->get_keys());
    });
}

void ObjectOutput::CopyItemSettingsC(Ref<ObjectItem> source, int32_t sourceIndex, bool includeDisabled)
{
    ForItems(Ref<ObjectOutput>(this), sourceIndex, includeDisabled, [&](Ref<ObjectItem> item, bool other) {
        if (!other)
            return;
        item->snapRotation = source->snapRotation;
        item->snapStep = source->snapStep;
        item->rotationSource = DeepCopy(source->rotationSource);
    });
}

void ObjectOutput::CopyItemSettingsD(Ref<ObjectItem> source, int32_t sourceIndex, bool includeDisabled)
{
    ForItems(Ref<ObjectOutput>(this), sourceIndex, includeDisabled, [&](Ref<ObjectItem> item, bool other) {
        if (!other)
            return;
        item->boxSize = source->boxSize;
        item->boxList = source->boxList;
        item->boxValueA = source->boxValueA;
        item->boxValueB = source->boxValueB;
        item->boxByScale = source->boxByScale;
        item->boxByOutput = source->boxByOutput;
    });
}

void ObjectOutput::SwapItems(int32_t i, int32_t j)
{
    if (j < 0 || j >= items->get_Count())
        return;
    SwapListItems(items, i, j);
    Mark(items->get_Item(i));
    Mark(items->get_Item(j));
    SwapListItems(choice->weights, i, j);
    SwapListItems(choice->enabled, i, j);
    choice->BuildCurve();
}

void ObjectOutput::UpdateCaption()
{
    const int32_t count = items->get_Count();
    caption = count < 2 ? "Object"_s
                        : System::String::Concat("Objects ("_s, System::String::FromUTF8(std::to_string(count)), ")"_s);
}

Ref<ColorKeyInput> ObjectOutput::DeepCopy(Ref<ColorKeyInput> value)
{
    Ref<GameObject> original = GameObject::New("Copy holder"_s);
    original->AddComponent<CopyHolder>()->colorKeySlot = value;
    Ref<GameObject> clone = QuellinEngine::Object::Instantiate<GameObject>(original);
    QuellinEngine::Object::DestroyImmediate(original);
    Ref<ColorKeyInput> copy = clone->GetComponent<CopyHolder>()->colorKeySlot;
    QuellinEngine::Object::DestroyImmediate(clone);
    return copy;
}
} // namespace Game::ScriptAssembly
