#pragma once
// GeneratorLayer: one layer of a layer group: the output kind it writes (0 heights, 1 colour map,
// 2 splat map, 3 trees, 4 grass, 5 objects), its strength, seeding and exclusivity, each kind's
// output record and the filters it applies.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class GeneratorLayer : public System::Object
{
    SCRIPT_CLASS(GeneratorLayer, System::Object);

public:
    int32_t mark = 0;
    bool active = true;
    Color displayColor = Color(1.5f, 1.5f, 1.5f, 1);
    int32_t kind = 1;
    float strength = 1.0f;
    bool seeded = true;
    bool exclusive = false;
    float noiseScale = 1.0f;
    Vector2 randomOffset = Vector2(0, 0);
    Vector2 stepPair = Vector2(5, 5);
    Vector2 savedRandomOffset = Vector2(0, 0);
    Text textA;
    Text textB;
    Ref<FoldoutState> foldout;
    Ref<ScaleRecordA> scaleRecord;
    Ref<ColorRangeSetList> colorOutput;
    Ref<SplatOutput> splatOutput;
    Ref<TreeOutput> treeOutput;
    Ref<GrassOutput> grassOutput;
    Ref<ObjectOutput> objectOutput;
    Text caption;
    bool markA = false;
    bool markB = false;
    Ref<FilterIndexList> filterIndices;
    Ref<List<Ref<PlacementBox>>> layerBoxes;
    bool heightCurve;
    bool runMark;

    void ctor();
};
} // namespace Game::ScriptAssembly
