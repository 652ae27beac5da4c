#include "Game/ScriptAssembly/GeneratorLayer.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::GeneratorLayer, "Game.ScriptAssembly", SCRIPT_FIELD(mark), SCRIPT_FIELD(active),
               SCRIPT_FIELD(displayColor), SCRIPT_FIELD(kind), SCRIPT_FIELD(strength), SCRIPT_FIELD(seeded),
               SCRIPT_FIELD(exclusive), SCRIPT_FIELD(noiseScale), SCRIPT_FIELD(randomOffset), SCRIPT_FIELD(stepPair),
               SCRIPT_FIELD(savedRandomOffset), SCRIPT_FIELD(textA), SCRIPT_FIELD(textB), SCRIPT_FIELD(foldout),
               SCRIPT_FIELD(scaleRecord), SCRIPT_FIELD(colorOutput), SCRIPT_FIELD(splatOutput),
               SCRIPT_FIELD(treeOutput), SCRIPT_FIELD(grassOutput), SCRIPT_FIELD(objectOutput), SCRIPT_FIELD(caption),
               SCRIPT_FIELD(markA), SCRIPT_FIELD(markB), SCRIPT_FIELD(filterIndices), SCRIPT_FIELD(layerBoxes),
               SCRIPT_FIELD(heightCurve), SCRIPT_FIELD(runMark), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void GeneratorLayer::ctor()
{
    textA = System::String::Empty();
    textB = System::String::Empty();
    foldout = FoldoutState::New();
    scaleRecord = ScaleRecordA::New();
    colorOutput = ColorRangeSetList::New();
    splatOutput = SplatOutput::New();
    treeOutput = TreeOutput::New();
    grassOutput = GrassOutput::New();
    objectOutput = ObjectOutput::New();
    caption = "Layer"_s;
    filterIndices = FilterIndexList::New();
    layerBoxes = List<Ref<PlacementBox>>::New();
}

} // namespace Game::ScriptAssembly
