#include "Game/TerrainGenerator/TerrainSettings.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::TerrainSettings, "Game.ScriptAssembly", SCRIPT_FIELD(maximumLod),
               SCRIPT_FIELD(pixelError), SCRIPT_FIELD(basemapDistance), SCRIPT_FIELD(castShadows),
               SCRIPT_FIELD(drawTreesAndDetails), SCRIPT_FIELD(treeDistance), SCRIPT_FIELD(detailDistance),
               SCRIPT_FIELD(detailDensity), SCRIPT_FIELD(billboardDistance), SCRIPT_FIELD(crossFadeLength),
               SCRIPT_FIELD(fullLodCount));

namespace Game::ScriptAssembly
{
void TerrainSettings::Start()
{
    Ref<Terrain> terrain = GetComponent<Terrain>();
    terrain->set_heightmapPixelError(pixelError);
    terrain->set_heightmapMaximumLOD(maximumLod);
    if (!GetComponent(System::String::FromUTF8(kBasemapOverride)))
        terrain->set_basemapDistance(basemapDistance);
    terrain->set_castShadows(castShadows);
    terrain->set_treeDistance(drawTreesAndDetails ? treeDistance : 0.0f);
    terrain->set_detailObjectDistance(drawTreesAndDetails ? detailDistance : 0.0f);
    terrain->set_detailObjectDensity(detailDensity);
    terrain->set_treeMaximumFullLODCount(fullLodCount);
    terrain->set_treeBillboardDistance(billboardDistance);
    terrain->set_treeCrossFadeLength(crossFadeLength);
    terrain->set_treeMaximumFullLODCount(fullLodCount);
}
} // namespace Game::ScriptAssembly
