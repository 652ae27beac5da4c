#include "Game/ScriptAssembly/MapRegion.h"

#include <string>

#include "Game/ScriptAssembly/GeoPoint.h"
#include "Game/ScriptAssembly/MapPixel.h"
#include "Game/ScriptAssembly/TileCoord.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::MapRegion, "Game.ScriptAssembly", SCRIPT_FIELD(name), SCRIPT_FIELD(upperLeft),
               SCRIPT_FIELD(lowerRight), SCRIPT_FIELD(center), SCRIPT_FIELD(preview), SCRIPT_FIELD(pixelSize),
               SCRIPT_FIELD(visible), SCRIPT_FIELD(screenOffset), SCRIPT_FIELD(opacity), SCRIPT_FIELD(imageSize),
               SCRIPT_FIELD(exportZoom), SCRIPT_FIELD(firstTile), SCRIPT_FIELD(lastTile), SCRIPT_FIELD(imagePath),
               SCRIPT_FIELD(heightPath), SCRIPT_FIELD(rawPath), SCRIPT_FIELD(jpegPath), SCRIPT_FIELD(folder),
               SCRIPT_FIELD(exportImage), SCRIPT_FIELD(heightName), SCRIPT_FIELD(splatName), SCRIPT_FIELD(heightScale),
               SCRIPT_FIELD(colorName), SCRIPT_FIELD(maskName), SCRIPT_FIELD(terrainSize), SCRIPT_FIELD(heightFactor),
               SCRIPT_FIELD(curve), SCRIPT_FIELD(exportHeights), SCRIPT_FIELD(exportColors), SCRIPT_FIELD(showTiles),
               SCRIPT_FIELD(tileColumns), SCRIPT_FIELD(tileRows), SCRIPT_FIELD(showName), SCRIPT_FIELD(note),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>, int32_t)), SCRIPT_METHOD(ResetPoints),
               SCRIPT_METHOD(SmoothCurve), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void MapRegion::ctor(Text baseName, int32_t number)
{
    name = System::String::Concat(baseName, System::String::FromUTF8(std::to_string(number)));
    upperLeft = GeoPoint::New();
    lowerRight = GeoPoint::New();
    center = GeoPoint::New();
    pixelSize = MapPixel::New();
    firstTile = TileCoord::New();
    lastTile = TileCoord::New();
    const Text empty = System::String::Empty();
    imagePath = heightPath = rawPath = jpegPath = folder = empty;
    heightName = splatName = colorName = maskName = note = empty;
    curve = SmoothCurve(AnimationCurve::Linear(0, 0, 1, 1));
}

void MapRegion::ResetPoints()
{
    upperLeft->Reset();
    lowerRight->Reset();
    center->Reset();
    pixelSize->Reset();
}

Ref<AnimationCurve> MapRegion::SmoothCurve(Ref<AnimationCurve> source)
{
    Ref<Array<Keyframe>> keys = source->get_keys();
    const int32_t count = keys->get_Length();
    for (int32_t i = 0; i < count; ++i)
    {
        Keyframe& key = (*keys)[i];
        float in = 0;
        float out = 0;
        if (i > 0)
        {
            const Keyframe& previous = (*keys)[i - 1];
            in = (key.get_value() - previous.get_value()) / (key.get_time() - previous.get_time());
        }
        if (i + 1 < count)
        {
            const Keyframe& next = (*keys)[i + 1];
            out = (next.get_value() - key.get_value()) / (next.get_time() - key.get_time());
        }
        key.set_inTangent(in);
        key.set_outTangent(out);
    }
    return AnimationCurve::New(keys);
}
} // namespace Game::ScriptAssembly
