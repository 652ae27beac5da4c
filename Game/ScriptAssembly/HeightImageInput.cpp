#include "Game/ScriptAssembly/HeightImageInput.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::HeightImageInput, "Game.ScriptAssembly", SCRIPT_FIELD(enabled),
               SCRIPT_FIELD(imageIndices), SCRIPT_FIELD(imageFlags), SCRIPT_FIELD(caption), SCRIPT_FIELD(imageCount),
               SCRIPT_FIELD(secondCount), SCRIPT_FIELD(sizeMode), SCRIPT_FIELD(fileName), SCRIPT_FIELD(flagB),
               SCRIPT_FIELD(pixelSize), SCRIPT_FIELD(scale), SCRIPT_FIELD(flagC), SCRIPT_FIELD(currentImage),
               SCRIPT_FIELD(flipX), SCRIPT_FIELD(rowsBottomUp), SCRIPT_FIELD(reverseOrder), SCRIPT_FIELD(mirrorRows),
               SCRIPT_FIELD(clampToImage), SCRIPT_FIELD(fixedImage), SCRIPT_FIELD(offset), SCRIPT_FIELD(rotated),
               SCRIPT_FIELD(rotationAngle), SCRIPT_FIELD(result), SCRIPT_METHOD(SetImageCount),
               SCRIPT_METHOD(UpdatePixelSize), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void HeightImageInput::ctor()
{
    imageIndices = List<int32_t>::New();
    imageFlags = List<bool>::New();
    caption = System::String::Empty();
    fileName = TileFileName::New();
    imageIndices->Add(-1);
    imageFlags->Add(true);
}

void HeightImageInput::SetImageCount()
{
    while (imageIndices->get_Count() < imageCount)
    {
        imageIndices->Add(-1);
        imageFlags->Add(false);
    }
    while (imageIndices->get_Count() > imageCount)
    {
        imageIndices->RemoveAt(imageIndices->get_Count() - 1);
        imageFlags->RemoveAt(imageFlags->get_Count() - 1);
    }
}

void HeightImageInput::UpdatePixelSize(Ref<TerrainTile> tile, Ref<List<Ref<FilePathRecord>>> images, int32_t k,
                                       Rect rect)
{
    if (k >= imageIndices->get_Count())
        return;
    Ref<FilePathRecord> image = images->get_Item(imageIndices->get_Item(k));
    if (!tile || !image->loaded)
        return;
    const float w = image->width - 1.0f, h = image->height - 1.0f;
    switch (sizeMode)
    {
        case 0:
            if (tile->terrain)
            {
                const Vector3 size = tile->terrain->get_terrainData()->get_size();
                pixelSize = Vector2(size.x / w, size.z / h);
            }
            break;
        case 1: pixelSize = Vector2(tile->size.x * tile->gridCount.x / w, tile->size.z * tile->gridCount.y / h); break;
        case 2: pixelSize = Vector2(rect.get_width() / w, rect.get_height() / h); break;
        default: break;
    }
}
} // namespace Game::ScriptAssembly
