#pragma once
// FleetBuilderProbe: a render-scene probe that opens the fleet builder as the menus' fleet set-up
// does, without the menus: one player (Aldren), the builder prefab `builderPrefab` instantiated and
// begun in the set-up mode with `budget` points, the catalog ships of `catalogShips` bought in
// turn (the last ends selected), then, with `openDetails`, that ship's details opened and the
// weapon cards of its mount `mount` shown. The menus' hints count as seen (they would need the
// menus' pop-up). The engine's random numbers start from `seed` first.
//
//     Scene source: {"name": "Builder", "components": [{"script": "Probes.FleetBuilderProbe",
//                    "fields": {"builderPrefab": "@prefab:menus/FleetBuilder", "catalogShips": [0, 1, 2]}}]}
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Array.h"

namespace Probes
{
class FleetBuilderProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FleetBuilderProbe, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<QuellinEngine::GameObject> builderPrefab;
    int32_t budget;
    scriptrt::Ref<scriptrt::Array<int32_t>> catalogShips;
    bool openDetails;
    int32_t mount;
    int32_t seed; // the engine's random numbers from here (7 unless set)

    void ctor();
    void Start();
};
} // namespace Probes
