// TerrainGenerator: object placement, run by the generation step for an object layer after its
// filters. The layer value picks an item, a random test against the mask decides whether a copy of
// its prefab is placed, and the item's settings offset, turn, ground, scale, clear and box it. The
// copies stay inactive until the run ends. An item naming a child group opens that group over each
// placed copy; the step then ends with code 3 and the next steps scan the child group. The order
// of the random draws is part of the result: seed, test, offsets, jitter, rotation, neighbour
// steps, scale, material.
#include <cmath>
#include <string>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Random.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::Quaternion;
using QuellinEngine::Random;
using QuellinEngine::TerrainData;

namespace
{
// An angle rounded to a multiple of `step` degrees (halves to the even multiple); a step of 0
// leaves it as it is. Angles read back from a rotation carry float noise in their last bits (45
// comes back as 45.000004), so they are taken to a ten-thousandth of a degree first: a half step
// then goes to the even multiple as meant.
float SnapAngle(float angle, float step)
{
    if (step == 0)
        return angle;
    const float clean = std::round(angle * 10000.0f) / 10000.0f;
    return QuellinEngine::Mathf::Round(clean / step) * step;
}

// Equal bounds make the fraction not a number: both comparisons fail and the whole range is drawn.
float SpreadScale(float sx, float t, float minX, float lo, float hi, float spread)
{
    const float c = lo + t * (hi - lo);
    const float s = (sx - minX) * spread;
    const float lower = c - s >= lo ? c - s : lo;
    const float upper = c + s <= hi ? c + s : hi;
    return Random::Range(lower, upper);
}
} // namespace

bool TerrainGenerator::PlaceObject(Ref<LayerGroup> group, Ref<GeneratorLayer> layer, int32_t layerIndex, float x,
                                   float z, bool edge, float cornerProduct, float product)
{
    Ref<ObjectOutput> out = layer->objectOutput;
    Ref<TerrainTile> T = currentTile;
    const float chance = maskValue * layer->strength * filterStrength;
    const int32_t count = out->items->get_Count();
    if (sampleOccupied || chance <= 0 || count == 0)
        return false;
    int32_t k = int32_t(out->choice->selectionCurve->Evaluate(sampleValue) * float(count));
    k = k < 0 ? 0 : k > count - 1 ? count - 1 : k;
    Ref<ObjectItem> u = out->items->get_Item(k);
    if (u->limitCount && u->placedCount >= u->maxCount)
        return false;
    if (layer->seeded)
    {
        const float s = float(seed - 10);
        Random::set_seed(int32_t(float(layerIndex) + (edge ? cornerProduct + s + 10000000.0f : product + s)));
    }
    const float r = Random::Range(0.0f, 1.0f);
    lastRandom = r;
    if (r > chance)
        return false;

    Quaternion rot = Quaternion::get_identity();
    Vector3 o;
    o.x = Random::Range(u->offsetMin.x, u->offsetMax.x);
    o.y = Random::Range(u->offsetMin.y, u->offsetMax.y);
    o.z = Random::Range(u->offsetMin.z, u->offsetMax.z);
    if (u->randomJitter)
    {
        o.x += Random::Range(-group->area->gridStepX, group->area->gridStepX);
        o.z += Random::Range(-group->area->gridStepY, group->area->gridStepY);
    }
    placePosition = Vector3(x, 0, z) + o;
    const Vector2 at(placePosition.x, placePosition.z);
    if (settings->useTerrainTiles ? !T->area->area.Contains(at)
                                  : !MeshSourceRect(activeGroup->tileCounter).Contains(at))
        return false;
    if (u->alignToNormal)
    {
        const Vector3 n = T->terrain->get_terrainData()->GetInterpolatedNormal((localX + o.x) / T->size.x,
                                                                               (localZ + o.z) / T->size.z);
        rot = Quaternion::FromToRotation(Vector3(0, 1, 0), Vector3(n.x * 2.0f / 3.0f, n.y, n.z * 2.0f / 3.0f));
    }
    Quaternion q;
    if (u->rotationSource && u->rotationSource->enabled)
    {
        const Color c = SampleImageColor(u->rotationSource->image, unrotatedX, unrotatedZ);
        q = Quaternion::AngleAxis(ColorKeyInput::ColorToKey(c), Vector3(0, 1, 0));
    }
    else
    {
        const float ax = Random::Range(u->rotationMin.x, u->rotationMax.x);
        rot = rot * Quaternion::AngleAxis(ax, Vector3(1, 0, 0));
        const float ay = Random::Range(u->rotationMin.y, u->rotationMax.y);
        rot = rot * Quaternion::AngleAxis(ay, Vector3(0, 1, 0));
        const float az = Random::Range(u->rotationMin.z, u->rotationMax.z);
        rot = rot * Quaternion::AngleAxis(az, Vector3(0, 0, 1));
        q = Quaternion::Euler(u->extraRotation);
    }
    rot = rot * q;
    if (u->faceAreaCenter)
    {
        const Rect a = group->area->area;
        const Vector3 d = Vector3(a.get_center().x, 0, a.get_center().y) - placePosition;
        Vector3 e = rot.get_eulerAngles();
        e.y = Quaternion::LookRotation(d).get_eulerAngles().y;
        rot = Quaternion::Euler(e);
    }
    if (u->snapRotation)
    {
        Vector3 e = rot.get_eulerAngles();
        e = Vector3(SnapAngle(e.x, u->snapStep.x), SnapAngle(e.y, u->snapStep.y), SnapAngle(e.z, u->snapStep.z));
        rot = Quaternion::Euler(e);
    }
    if (out->alignToNeighbour)
    {
        const int32_t j = FindNearbyPoint(out->positions, int32_t(out->neighbourWindowX),
                                          int32_t(out->neighbourWindowZ), placePosition);
        if (j != -1)
        {
            rot = Quaternion::Euler(out->rotations->get_Item(j));
            if (out->snapNeighbourRotation)
            {
                Vector3 e = rot.get_eulerAngles();
                const float steps[3] = {out->neighbourStepX, out->neighbourStepY, out->neighbourStepZ};
                float* angles[3] = {&e.x, &e.y, &e.z};
                for (int32_t a = 0; a < 3; ++a)
                    if (steps[a] != 0)
                        *angles[a] += QuellinEngine::Mathf::Round(Random::Range(0.0f, 360.0f / steps[a])) * steps[a];
                rot = Quaternion::Euler(e);
            }
        }
    }
    if (u->placeOnGround)
    {
        if (settings->useTerrainTiles)
        {
            const float h = T->terrain->get_terrainData()->GetInterpolatedHeight((localX + o.x) / T->size.x,
                                                                                 (o.z + localZ) / T->size.z);
            groundHeight = h;
            placePosition.y = o.y + h + T->terrain->get_transform()->get_position().y;
        }
        else
        {
            RaycastDown(currentMeshSource, x + o.x, z + o.z);
            if (!surfaceProbe->hit)
                return false;
            groundHeight = surfaceProbe->height;
            sampleSteepness = surfaceProbe->steepness;
            placePosition.y = surfaceProbe->height + o.y;
        }
    }
    if (u->clearRadius > 0)
    {
        Ref<Array<Ref<QuellinEngine::Collider>>> near =
            QuellinEngine::Physics::OverlapSphere(placePosition + Vector3(0, u->clearHeight, 0), u->clearRadius);
        if (near && near->get_Length() > 0)
            return false;
    }
    placePosition.y -= sampleSteepness * u->sinkBySteepness;

    const float sx = Random::Range(u->scaleMin.x, u->scaleMax.x);
    const float t = (sx - u->scaleMin.x) / (u->scaleMax.x - u->scaleMin.x);
    const float sy = SpreadScale(sx, t, u->scaleMin.x, u->scaleMin.y, u->scaleMax.y, u->scaleSpreadY);
    const float sz = SpreadScale(sx, t, u->scaleMin.x, u->scaleMin.z, u->scaleMax.z, u->scaleSpreadZ);
    placeScale = Vector3(sx, sy, sz);

    if (u->groundProbe)
    {
        const float hx = 0.5f * activeGroup->area->gridStepX;
        const float rz = activeGroup->row;
        QuellinEngine::RaycastHit hit;
        if (u->probeRay != 0)
        {
            if (QuellinEngine::Physics::Raycast(Vector3(x + hx, u->probeHeight, rz), u->probeDirection, hit,
                                                u->probeDistance, u->probeLayerMask))
            {
                hitLayerBit = 1 << hit.get_collider()->get_gameObject()->get_layer();
                if ((hitLayerBit & u->probeLayerMask) != 0)
                    placePosition.y = hit.get_point().y;
            }
        }
        else if (QuellinEngine::Physics::SphereCast(Vector3(x + hx, sampleHeight * T->size.y + u->probeHeight, rz),
                                                    u->probeRadius, u->probeDirection, hit, u->probeDistance,
                                                    u->probeLayerMask))
        {
            hitLayerBit = 1 << hit.get_collider()->get_gameObject()->get_layer();
            if ((hitLayerBit & u->probeLayerMask) != 0)
                return false;
        }
    }
    if (u->raiseByHalfHeight)
        placePosition.y += placeScale.y * 0.5f;

    bool allowed = true;
    const bool boxChecked = u->boxList != 0 || u->boxSize.x != 0 || u->boxSize.y != 0 || u->boxSize.z != 0;
    if (boxChecked)
    {
        candidateBox->position = placePosition;
        candidateBox->rotation = rot.get_eulerAngles();
        Vector3 size = u->boxSize;
        if (u->boxByScale)
            size = Vector3::Scale(size, placeScale);
        if (u->boxByOutput)
            size = size * out->scaleFactor;
        if (u->usePrefabScale)
            size = Vector3::Scale(size, u->prefab->get_transform()->get_lossyScale());
        candidateBox->size = size;
        candidateBox->valueA = u->boxValueA;
        candidateBox->valueB = u->boxValueB;
        switch (u->boxList)
        {
            case 0: allowed = TryAddBox(u->boxRecords) == 1; break;
            case 1: allowed = TryAddBox(layer->layerBoxes) == 1; break;
            case 2: allowed = TryAddBox(group->boxes) == 1; break;
            case 3: allowed = TryAddBox(sharedBoxes) == 1; break;
            default: allowed = true; break;
        }
    }
    placeScale = placeScale * out->scaleFactor;
    if (u->usePrefabScale)
        placeScale = Vector3::Scale(placeScale, u->prefab->get_transform()->get_localScale());
    if (!allowed)
        return false;
    if (layer->exclusive)
        sampleOccupied = true;

    Ref<GameObject> g;
    if (!u->recordOnly)
    {
        g = QuellinEngine::Object::Instantiate<GameObject>(u->prefab, placePosition, Quaternion::get_identity());
        placedRecords->Add(PlacedObjectRecord::New(g, Vector3(placePosition.x, placePosition.z, 0)));
        if (Live(u->lookTarget))
        {
            g->get_transform()->LookAt(u->lookTarget);
            const Vector3 e = rot.get_eulerAngles();
            g->get_transform()->set_eulerAngles(Vector3(e.x, g->get_transform()->get_eulerAngles().y + e.y, e.z));
        }
        else
            g->get_transform()->set_rotation(rot);
        g->get_transform()->set_localScale(placeScale);
        g->SetActive(false);
        hiddenObjects->Add(g);
        Ref<ParentGroupSet> sets = u->parentGroups;
        const int32_t b = sets && sets->randomMaterial ? sets->PickMaterial(g) : 0;
        Ref<Transform> home = settings->parentToTile ? T->objectParent->get_transform() : u->parent;
        if (u->groupIntoParents)
        {
            int32_t n = sets->counts->get_Item(b);
            if (n >= u->maxPerParent || (!u->keepParentCounts && u->placedCount == 0))
                n = 0;
            sets->counts->set_Item(b, n);
            if (n == 0)
            {
                std::string name = u->nameText && u->nameText->get_Length() > 0 ? u->nameText->ToUTF8()
                                                                                : u->prefab->get_name()->ToUTF8();
                if (sets->materials->get_Count() > 1)
                    name += " material " + std::to_string(b);
                Ref<GameObject> parent = GameObject::New(Str(name));
                parent->get_transform()->set_parent(home);
                sets->parents->set_Item(b, parent);
            }
            g->get_transform()->set_parent(sets->parents->get_Item(b)->get_transform());
        }
        else
            g->get_transform()->set_parent(home);
        if (sets)
            sets->counts->set_Item(b, sets->counts->get_Item(b) + 1);
        g->set_name(Str(u->prefab->get_name()->ToUTF8() + " " + std::to_string(u->instanceNumber)));
    }
    if (boxChecked)
    {
        out->positions->Add(placePosition);
        if (out->alignToNeighbour)
            out->rotations->Add(rot.get_eulerAngles());
    }
    u->instanceNumber += 1;
    u->placedCount += 1;
    out->placedCount += 1;
    objectsThisStep += 1;
    if (g)
        u->lastPlaced = g;

    if (!u->hasChildGroup || !layerGroups->get_Item(u->childGroup)->area->enabled)
        return false;
    // A child group that is already being generated (the group itself or one it was opened from)
    // would nest copies without end: the object stays, its child scan is skipped.
    if (pendingGroups->Contains(u->childGroup))
    {
        Log("Object item skips child group " + std::to_string(u->childGroup) + ", which is already being generated");
        return false;
    }
    const Vector3 e = rot.get_eulerAngles();
    AttachChildEntries(u, e.x, e.y, e.z);
    // The parent resumes at the next sample.
    Ref<TerrainArea> A = group->area;
    group->scanX += A->gridStepX;
    group->startRow = group->row;
    if (group->scanX > activeGroup->area->area.get_xMax())
    {
        group->startRow -= A->gridStepY;
        group->resumeOffset = 0;
    }
    else
        group->resumeOffset = group->scanX - A->area.get_x();
    pendingGroups->Add(u->childGroup);
    Ref<LayerGroup> C = layerGroups->get_Item(u->childGroup);
    activeGroup = C;
    Ref<TerrainArea> CA = C->area;
    const Rect R = CA->placementRect;
    CA->area = Rect(placePosition.x + R.get_x() * placeScale.x, placePosition.z + R.get_y() * placeScale.z,
                    R.get_width() * placeScale.x, R.get_height() * placeScale.z);
    if (rot.y != 0)
    {
        CA->rotation = e;
        CA->rotated = true;
    }
    CA->gridStepX = CA->gridStepY = 0.5f * std::sqrt(CA->extentX * CA->extentX + CA->extentZ * CA->extentZ);
    CA->rotationCenter = Vector2(placePosition.x, placePosition.z);
    C->startRow = CA->area.get_yMax();
    C->resumeOffset = 0;
    return true;
}
} // namespace Game::ScriptAssembly
