#pragma once
// TerrainMask: one mask of the generator's mask pool: its source, stages, image, colour ranges,
// height image and ray settings; and the searches over every loaded class by base class.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TerrainMask : public System::Object
{
    SCRIPT_CLASS(TerrainMask, System::Object);

public:
    bool enabled = true;
    Color displayColor = Color(1.5f, 1.5f, 1.5f, 1);
    bool flagA = true;
    int32_t sourceKind = 0;
    int32_t blendMode = 0;
    int32_t countLimit = 1;
    int32_t passCount = 0;
    float countThreshold = 0.5f;
    float strength = 1.0f;
    float bandMin = 0.0f;
    float bandMax = 0.0f;
    int32_t bandCount = 0;
    Ref<ImageInput> image;
    Ref<ColorRangeSet> ranges;
    Ref<List<Ref<TerrainCurve>>> stages;
    Ref<TerrainCurve> curveA;
    float constant = 0.0f;
    Ref<TerrainCurve> curveB;
    Text caption;
    bool colorTrees = false;
    Ref<HeightImageInput> heightImage;
    int32_t profileMode = 0;
    int32_t mapTexture = 0;
    int32_t mapChannel = 0;
    int32_t rayLayerMask = 0;
    float rayHeight = 20.0f;
    float rayDistance = 20.0f;
    float rayRadius = 1.0f;
    Vector3 rayDirection = Vector3(0, -1, 0);
    int32_t rayMode = 0;
    bool usedMark;
    bool markA;
    bool markB;
    bool reachedMark = false;
    bool foundMark = false;

    void ctor();
    // Every type of every loaded assembly that derives from `base`, in assembly and type order.
    static Ref<Array<Ref<System::Type>>> FindSubclasses(Ref<System::Type> base);
    // The first of those named `name` (ordinal), or null.
    static Ref<System::Type> FindSubclassByName(Ref<System::Type> base, Text name);
};
} // namespace Game::ScriptAssembly
