#include "Game/ScriptAssembly/ImageInput.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::ImageInput, "Game.ScriptAssembly", SCRIPT_FIELD(colorRanges),
               SCRIPT_FIELD(currentTexture), SCRIPT_FIELD(textures), SCRIPT_FIELD(texture), SCRIPT_FIELD(tint),
               SCRIPT_FIELD(colorMode), SCRIPT_FIELD(keepAlpha), SCRIPT_FIELD(flipX), SCRIPT_FIELD(flipZ),
               SCRIPT_FIELD(blackOutside), SCRIPT_FIELD(textureCount), SCRIPT_FIELD(countB), SCRIPT_FIELD(fixedTexture),
               SCRIPT_FIELD(sizeMode), SCRIPT_FIELD(useChoiceValues), SCRIPT_FIELD(fixedTextureB), SCRIPT_FIELD(flagB),
               SCRIPT_FIELD(pixelSize), SCRIPT_FIELD(scale), SCRIPT_FIELD(offset), SCRIPT_FIELD(colorToLayer),
               SCRIPT_FIELD(rotated), SCRIPT_FIELD(rotationAngle), SCRIPT_FIELD(hasValue), SCRIPT_FIELD(value),
               SCRIPT_FIELD(rangePosition), SCRIPT_FIELD(colorKeyed), SCRIPT_FIELD(blockRadius), SCRIPT_FIELD(fileName),
               SCRIPT_FIELD(selectionMode), SCRIPT_FIELD(chosenEntries), SCRIPT_METHOD(SetTextureCount),
               SCRIPT_METHOD(UpdatePixelSize), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void ImageInput::ctor()
{
    colorRanges = ColorRangeSet::New(0, false);
    textures = List<Ref<Texture2D>>::New();
    fileName = TileFileName::New();
    chosenEntries = List<int32_t>::New();
    textures->Add(texture);
    fileName->extension = ".png"_s;
}

void ImageInput::SetTextureCount()
{
    int32_t d = textureCount - textures->get_Count();
    for (; d > 0; --d)
        textures->Add(Texture2D::New(1, 1));
    for (; d < 0; ++d)
        textures->RemoveAt(textures->get_Count() - 1);
}

void ImageInput::UpdatePixelSize(Ref<TerrainTile> owner, int32_t index, Rect rect)
{
    if (index >= textures->get_Count())
        return;
    Ref<Texture2D> image = textures->get_Item(index);
    if (!image)
        return;
    const float w = float(image->get_width() - 1), h = float(image->get_height() - 1);
    switch (sizeMode)
    {
        case 0:
        case 1:
        {
            if (!owner->terrain)
                return;
            const Vector3 size = owner->terrain->get_terrainData()->get_size();
            const Vector2 grid = sizeMode == 1 ? owner->gridCount : Vector2(1, 1);
            pixelSize = Vector2(size.x * grid.x / w, size.z * grid.y / h);
            break;
        }
        case 2: pixelSize = Vector2(rect.get_width() / w, rect.get_height() / h); break;
        default: break;
    }
}
} // namespace Game::ScriptAssembly
