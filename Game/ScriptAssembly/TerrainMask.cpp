#include "Game/ScriptAssembly/TerrainMask.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::TerrainMask, "Game.ScriptAssembly", SCRIPT_FIELD(enabled),
               SCRIPT_FIELD(displayColor), SCRIPT_FIELD(flagA), SCRIPT_FIELD(sourceKind), SCRIPT_FIELD(blendMode),
               SCRIPT_FIELD(countLimit), SCRIPT_FIELD(passCount), SCRIPT_FIELD(countThreshold), SCRIPT_FIELD(strength),
               SCRIPT_FIELD(bandMin), SCRIPT_FIELD(bandMax), SCRIPT_FIELD(bandCount), SCRIPT_FIELD(image),
               SCRIPT_FIELD(ranges), SCRIPT_FIELD(stages), SCRIPT_FIELD(curveA), SCRIPT_FIELD(constant),
               SCRIPT_FIELD(curveB), SCRIPT_FIELD(caption), SCRIPT_FIELD(colorTrees), SCRIPT_FIELD(heightImage),
               SCRIPT_FIELD(profileMode), SCRIPT_FIELD(mapTexture), SCRIPT_FIELD(mapChannel),
               SCRIPT_FIELD(rayLayerMask), SCRIPT_FIELD(rayHeight), SCRIPT_FIELD(rayDistance), SCRIPT_FIELD(rayRadius),
               SCRIPT_FIELD(rayDirection), SCRIPT_FIELD(rayMode), SCRIPT_FIELD(usedMark), SCRIPT_FIELD(markA),
               SCRIPT_FIELD(markB), SCRIPT_FIELD(reachedMark), SCRIPT_FIELD(foundMark), SCRIPT_METHOD(FindSubclasses),
               SCRIPT_METHOD(FindSubclassByName), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void TerrainMask::ctor()
{
    image = ImageInput::New();
    ranges = ColorRangeSet::New(0, false);
    stages = List<Ref<TerrainCurve>>::New();
    curveA = TerrainCurve::New();
    curveB = TerrainCurve::New();
    caption = "Mask"_s;
    stages->Add(TerrainCurve::WithCurve(AnimationCurve::Linear(0, 0, 1, 1)));
    Ref<TerrainCurve> zero = TerrainCurve::WithCurve(AnimationCurve::Linear(0, 0, 1, 0));
    zero->viewEnabled = false;
    zero->presetKind = 1;
    stages->Add(zero);
}

Ref<Array<Ref<System::Type>>> TerrainMask::FindSubclasses(Ref<System::Type> base)
{
    Ref<List<Ref<System::Type>>> found = List<Ref<System::Type>>::New();
    Ref<Array<Ref<System::Reflection::Assembly>>> assemblies = System::AppDomain::get_CurrentDomain()->GetAssemblies();
    for (int32_t a = 0; a < assemblies->get_Length(); ++a)
    {
        Ref<Array<Ref<System::Type>>> types = (*assemblies)[a]->GetTypes();
        for (int32_t t = 0; t < types->get_Length(); ++t)
            if ((*types)[t]->IsSubclassOf(base))
                found->Add((*types)[t]);
    }
    return found->ToArray();
}

Ref<System::Type> TerrainMask::FindSubclassByName(Ref<System::Type> base, Text name)
{
    Ref<Array<Ref<System::Type>>> types = FindSubclasses(base);
    for (int32_t t = 0; t < types->get_Length(); ++t)
        if (System::String::Equals((*types)[t]->get_Name(), name))
            return (*types)[t];
    return nullptr;
}
} // namespace Game::ScriptAssembly
