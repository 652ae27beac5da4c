#include "Game/ScriptAssembly/TerrainFilter.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::TerrainFilter, "Game.ScriptAssembly", SCRIPT_FIELD(enabled),
               SCRIPT_FIELD(secondFlag), SCRIPT_FIELD(thirdFlag), SCRIPT_FIELD(displayColor), SCRIPT_FIELD(strength),
               SCRIPT_FIELD(countSetting), SCRIPT_FIELD(fourthFlag), SCRIPT_FIELD(sourceFamily),
               SCRIPT_FIELD(sourceKind), SCRIPT_FIELD(proceduralKind), SCRIPT_FIELD(useTotals),
               SCRIPT_FIELD(heightImage), SCRIPT_FIELD(carry), SCRIPT_FIELD(latestValue), SCRIPT_FIELD(rowProfile),
               SCRIPT_FIELD(profileIndex), SCRIPT_FIELD(recordProfile), SCRIPT_FIELD(image),
               SCRIPT_FIELD(normalXNegCurve), SCRIPT_FIELD(normalXPosCurve), SCRIPT_FIELD(normalYCurve),
               SCRIPT_FIELD(normalZNegCurve), SCRIPT_FIELD(normalZPosCurve), SCRIPT_FIELD(stages),
               SCRIPT_FIELD(extraCurveA), SCRIPT_FIELD(constant), SCRIPT_FIELD(extraCurveB), SCRIPT_FIELD(blendMode),
               SCRIPT_FIELD(randomMin), SCRIPT_FIELD(randomMax), SCRIPT_FIELD(caption), SCRIPT_FIELD(colorEntry),
               SCRIPT_FIELD(images), SCRIPT_FIELD(maskIndices), SCRIPT_FIELD(invertMasks), SCRIPT_FIELD(previewTexture),
               SCRIPT_FIELD(mapTexture), SCRIPT_FIELD(mapChannel), SCRIPT_FIELD(rayLayerMask), SCRIPT_FIELD(rayHeight),
               SCRIPT_FIELD(rayDistance), SCRIPT_FIELD(rayRadius), SCRIPT_FIELD(rayDirection), SCRIPT_FIELD(rayMode),
               SCRIPT_FIELD(usedMark), SCRIPT_FIELD(reachedMark), SCRIPT_FIELD(markA), SCRIPT_FIELD(markB),
               SCRIPT_FIELD(foundMark), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void TerrainFilter::ctor()
{
    image = ImageInput::New();
    normalXNegCurve = TerrainCurve::WithCurve(AnimationCurve::Linear(-1, 1, 0, 0));
    normalXPosCurve = TerrainCurve::WithCurve(AnimationCurve::Linear(0, 0, 1, 1));
    normalYCurve = TerrainCurve::WithCurve(AnimationCurve::Linear(0, 0, 1, 0));
    normalZNegCurve = TerrainCurve::WithCurve(AnimationCurve::Linear(-1, 1, 0, 0));
    normalZPosCurve = TerrainCurve::WithCurve(AnimationCurve::Linear(0, 0, 1, 1));
    stages = List<Ref<TerrainCurve>>::New();
    extraCurveA = TerrainCurve::New();
    extraCurveB = TerrainCurve::New();
    caption = "Entry"_s;
    images = Array<Ref<Texture2D>>::New(0);
    maskIndices = LayerIndexList::New();
    stages->Add(TerrainCurve::WithCurve(AnimationCurve::Linear(0, 0, 1, 1)));
    Ref<TerrainCurve> zero = TerrainCurve::WithCurve(AnimationCurve::Linear(0, 0, 1, 0));
    zero->presetKind = 1;
    zero->viewEnabled = false;
    stages->Add(zero);
}

} // namespace Game::ScriptAssembly
