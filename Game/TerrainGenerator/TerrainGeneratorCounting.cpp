// TerrainGenerator: the object counting scan. It walks a group's area as the generation step does
// and takes, at every sample, the decisions an object layer's placement takes (which item, where,
// how turned and scaled, the ground probe), but makes no object: it counts per item, per output
// and per step. An item naming an enabled child group opens that group over the counted object, so
// the counts follow the child groups too. Every object layer of the group is decided at every
// sample, each seeded by its own position in the group.
#include <cmath>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Random.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::Quaternion;
using QuellinEngine::Random;

int32_t TerrainGenerator::CountObjectsStep(Ref<LayerGroup> group)
{
    // A zero grid step would scan the same sample for ever.
    if (group->area->gridStepX == 0 || group->area->gridStepY == 0 || activeGroup->area->gridStepY == 0)
    {
        generating = false;
        stepRunning = false;
        Log("The object count cannot scan an area whose grid step is 0");
        return -1;
    }
    const float now = RunTime();
    measuredFrameRate = 1.0f / (now - lastFrameTime);
    lastFrameTime = now;
    stepTimedOut = false;
    objectsThisStep = 0;
    group->row = group->startRow;
    const bool lookUpTiles = areaSpansTiles || group->number > 0;

    for (;;)
    {
        const float stepZ = activeGroup->area->gridStepY;
        if (group->row < group->startRow - float(rowLimit) * stepZ)
        {
            group->startRow = group->startRow - float(rowLimit + 1) * stepZ;
            runElapsed = RunTime() - runStartTime;
            return 1;
        }
        rowStartTime = RunTime();
        Ref<TerrainArea> A = group->area;
        if (group->row < A->area.get_yMin())
            break;
        if (lookUpTiles)
            for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
            {
                Ref<TerrainTile> t = terrainTiles->get_Item(i);
                t->current = t->worldRect.Contains(Vector2(t->area->area.get_x(), group->row));
            }
        for (group->scanX = A->area.get_x() + group->resumeOffset; group->scanX <= A->area.get_xMax();
             group->scanX += A->gridStepX)
        {
            float x = group->scanX;
            float z = group->row;
            if (lookUpTiles)
            {
                Ref<TerrainTile> found;
                for (int32_t i = 0; i < terrainTiles->get_Count() && !found; ++i)
                    if (terrainTiles->get_Item(i)->worldRect.Contains(Vector2(x, z)))
                        found = terrainTiles->get_Item(i);
                if (!found)
                    continue;
                currentTile = found;
                if (A->rotated)
                {
                    const Vector2 p = RotatePoint(Vector2(x, z), A->rotationCenter, A->rotation.y);
                    x = p.x;
                    z = p.y;
                }
            }
            Ref<TerrainTile> T = currentTile;
            localX = unrotatedX = x - T->worldRect.get_x();
            localZ = unrotatedZ = z - T->worldRect.get_y();
            if (settings->useTerrainTiles)
            {
                sampleSteepness = Steepness(T, settings->steepnessRadius, localX, localZ) * settings->steepnessScale +
                                  settings->steepnessOffset;
                const float h = T->terrain->get_terrainData()->GetHeight(int32_t(localX / T->heightmapSpacing.x),
                                                                         int32_t(localZ / T->heightmapSpacing.y));
                sampleHeight = h / T->size.y * settings->heightScale + settings->heightOffset;
            }
            sampleRandom = Random::Range(0.0f, 1000.0f);

            for (int32_t position = 0; position < group->layers->get_Count(); ++position)
            {
                Ref<GeneratorLayer> L = group->layers->get_Item(position);
                if (L->kind != 5)
                    continue;
                const float m = float(position + 1);
                currentLayer = L;
                sampleValue = 0;
                filterStrength = 1;
                gridX = localX;
                gridZ = localZ;
                Ref<List<int32_t>> indices = L->filterIndices->indices;
                for (int32_t k = 0; k < indices->get_Count(); ++k)
                    ApplyFilter(filters->get_Item(indices->get_Item(k)), z, x);
                const float p = maskValue * L->strength * filterStrength;
                if (p <= 0)
                    continue;
                Ref<ObjectOutput> out = L->objectOutput;
                const float v = out->choice->selectionCurve->Evaluate(sampleValue);
                Ref<ObjectItem> u = out->items->get_Item(int32_t(v * float(out->items->get_Count())));
                if (L->seeded)
                {
                    const float b = float(seed) - 10.0f;
                    if (z != 0 && x != 0)
                        Random::set_seed(int32_t(z * x * m + b));
                    else
                        Random::set_seed(int32_t(10000000.0f * m + ((z + 1) * (x + 1) + b)));
                }
                lastRandom = Random::Range(0.0f, 1.0f);
                if (lastRandom > p)
                    continue;

                placeMarked = true;
                Quaternion q = Quaternion::get_identity();
                placePosition = Vector3(x, 0, z);
                Vector3 o;
                o.x = Random::Range(u->offsetMin.x, u->offsetMax.x);
                o.y = Random::Range(u->offsetMin.y, u->offsetMax.y);
                o.z = Random::Range(u->offsetMin.z, u->offsetMax.z);
                if (u->randomJitter)
                {
                    o.x += Random::Range(-A->gridStepX, A->gridStepX);
                    o.z += Random::Range(-A->gridStepY, A->gridStepY);
                }
                placePosition = placePosition + o;
                if (u->alignToNormal)
                {
                    const Vector3 n = T->terrain->get_terrainData()->GetInterpolatedNormal((localX + o.x) / T->size.x,
                                                                                           (localZ + o.z) / T->size.z);
                    q = Quaternion::FromToRotation(Vector3(0, 1, 0),
                                                   Vector3(n.x / 3.0f * 2.0f, n.y, n.z / 3.0f * 2.0f));
                }
                const float ax = Random::Range(u->rotationMin.x, u->rotationMax.x);
                q = q * Quaternion::AngleAxis(ax, Vector3(1, 0, 0));
                const float ay = Random::Range(u->rotationMin.y, u->rotationMax.y);
                q = q * Quaternion::AngleAxis(ay, Vector3(0, 1, 0));
                const float az = Random::Range(u->rotationMin.z, u->rotationMax.z);
                q = q * Quaternion::AngleAxis(az, Vector3(0, 0, 1)) * Quaternion::Euler(u->extraRotation);
                if (u->placeOnGround)
                {
                    groundHeight = T->terrain->get_terrainData()->GetInterpolatedHeight((localX + o.x) / T->size.x,
                                                                                        (localZ + o.z) / T->size.z);
                    placePosition.y = o.y + (groundHeight + T->terrain->get_transform()->get_position().y);
                }
                const float sx = Random::Range(u->scaleMin.x, u->scaleMax.x);
                const float t = (sx - u->scaleMin.x) / (u->scaleMax.x - u->scaleMin.x);
                const float d = sx - u->scaleMin.x;
                const float cy = u->scaleMin.y + t * (u->scaleMax.y - u->scaleMin.y);
                const float sy = Random::Range(std::fmax(u->scaleMin.y, cy - d * u->scaleSpreadY),
                                               std::fmin(u->scaleMax.y, cy + d * u->scaleSpreadY));
                const float cz = u->scaleMin.z + t * (u->scaleMax.z - u->scaleMin.z);
                const float sz = Random::Range(std::fmax(u->scaleMin.z, cz - d * u->scaleSpreadZ),
                                               std::fmin(u->scaleMax.z, cz + d * u->scaleSpreadZ));
                if (u->groundProbe)
                {
                    const Vector3 origin = placePosition + Vector3(0, u->probeHeight, 0);
                    if (QuellinEngine::Physics::SphereCast(origin, u->probeRadius, u->probeDirection, probeHit,
                                                           u->probeDistance))
                    {
                        hitLayerBit = 1 << probeHit.get_transform()->get_gameObject()->get_layer();
                        if ((hitLayerBit & u->probeLayerMask) != 0)
                            placePosition.y = probeHit.get_point().y;
                    }
                }
                if (u->raiseByHalfHeight)
                    placePosition.y += sy * 0.5f;
                placeScale = Vector3(sx, sy, sz) * out->scaleFactor;
                u->instanceNumber += 1;
                u->placedCount += 1;
                out->placedCount += 1;
                objectsThisStep += 1;

                if (!u->hasChildGroup || !layerGroups->get_Item(u->childGroup)->area->enabled)
                    continue;
                const Vector3 e = q.get_eulerAngles();
                AttachChildEntries(u, e.x, e.y, e.z);
                group->scanX += A->gridStepX;
                group->startRow = group->row;
                if (group->scanX <= activeGroup->area->area.get_xMax())
                    group->resumeOffset = group->scanX - A->area.get_x();
                else
                {
                    group->startRow -= A->gridStepY;
                    group->resumeOffset = 0;
                }
                pendingGroups->Add(u->childGroup);
                Ref<LayerGroup> C = layerGroups->get_Item(u->childGroup);
                activeGroup = C;
                Ref<TerrainArea> CA = C->area;
                const Rect R = CA->placementRect;
                CA->area = Rect(placePosition.x + R.get_x() * placeScale.x, placePosition.z + R.get_y() * placeScale.z,
                                R.get_width() * placeScale.x, R.get_height() * placeScale.z);
                if (q.y != 0)
                {
                    CA->rotation = e;
                    CA->rotated = true;
                }
                CA->gridStepY = std::sqrt(CA->extentX * CA->extentX + CA->extentZ * CA->extentZ) * 0.5f;
                CA->gridStepX = CA->gridStepY;
                CA->rotationCenter = Vector2(placePosition.x, placePosition.z);
                C->startRow = CA->area.get_yMax();
                // The child's scan starts at its own left edge, whatever an earlier scan left.
                C->resumeOffset = 0;
                return 3;
            }
        }
        group->resumeOffset = 0;
        group->row -= activeGroup->area->gridStepY;
    }

    // The group's area is finished.
    if (pendingGroups->get_Count() >= 2)
    {
        pendingGroups->RemoveAt(pendingGroups->get_Count() - 1);
        activeGroup = layerGroups->get_Item(pendingGroups->get_Item(pendingGroups->get_Count() - 1));
    }
    else
    {
        if (areaSpansTiles)
        {
            generating = false;
            for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
                WriteTileResults(terrainTiles->get_Item(i));
        }
        runElapsed = RunTime() - runStartTime;
        if (generating)
        {
            group->tileCounter += 1;
            if (PrepareNextTile(false))
            {
                currentTile = terrainTiles->get_Item(group->tileCounter);
                BeginTile();
            }
            else
            {
                generating = false;
                runFinished = true;
            }
        }
    }
    stepRunning = false;
    return 2;
}
} // namespace Game::ScriptAssembly
