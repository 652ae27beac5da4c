#pragma once
// TerrainFilter: one filter of the generator's filter pool: its source, the curve, random and noise
// stages applied to the source value, the direction curves of the normal source, the blend with
// the value before it, its masks, image and ray settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TerrainFilter : public System::Object
{
    SCRIPT_CLASS(TerrainFilter, System::Object);

public:
    bool enabled = true;
    bool secondFlag = false;
    bool thirdFlag = true;
    Color displayColor = Color(1.5f, 1.5f, 1.5f, 1);
    float strength = 1.0f;
    int32_t countSetting = 1;
    bool fourthFlag = true;
    int32_t sourceFamily = 0;
    int32_t sourceKind = 0;
    int32_t proceduralKind = 0;
    bool useTotals = false;
    Ref<HeightImageInput> heightImage;
    bool carry = false;
    Ref<Array<float>> latestValue;
    Ref<Array<float>> rowProfile;
    float profileIndex = 4097.0f;
    bool recordProfile = false;
    Ref<ImageInput> image;
    Ref<TerrainCurve> normalXNegCurve;
    Ref<TerrainCurve> normalXPosCurve;
    Ref<TerrainCurve> normalYCurve;
    Ref<TerrainCurve> normalZNegCurve;
    Ref<TerrainCurve> normalZPosCurve;
    Ref<List<Ref<TerrainCurve>>> stages;
    Ref<TerrainCurve> extraCurveA;
    float constant = 0.0f;
    Ref<TerrainCurve> extraCurveB;
    int32_t blendMode = 0;
    float randomMin = 0.0f;
    float randomMax = 0.0f;
    Text caption;
    int32_t colorEntry = 0;
    Ref<Array<Ref<Texture2D>>> images;
    Ref<LayerIndexList> maskIndices;
    bool invertMasks = false;
    Ref<Texture2D> previewTexture;
    int32_t mapTexture = 0;
    int32_t mapChannel = 0;
    int32_t rayLayerMask = 0;
    float rayHeight = 20.0f;
    float rayDistance = 20.0f;
    float rayRadius = 1.0f;
    Vector3 rayDirection = Vector3(0, -1, 0);
    int32_t rayMode = 0;
    bool usedMark;
    bool reachedMark;
    bool markA = false;
    bool markB = false;
    bool foundMark = false;

    void ctor();
};
} // namespace Game::ScriptAssembly
