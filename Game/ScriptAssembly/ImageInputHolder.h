#pragma once
// ImageInputHolder: an image input and a list, kept for stored settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ImageInputHolder : public System::Object
{
    SCRIPT_CLASS(ImageInputHolder, System::Object);

public:
    Ref<ImageInput> image;
    Ref<List<int32_t>> values;

    void ctor();
};
} // namespace Game::ScriptAssembly
