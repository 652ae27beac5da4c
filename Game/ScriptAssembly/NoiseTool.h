#pragma once
// NoiseTool: the generator's noise preview and 16-bit export tool.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class NoiseTool : public System::Object
{
    SCRIPT_CLASS(NoiseTool, System::Object);

public:
    Vector2 sizeA = Vector2(512, 512);
    float scaleA = 1.0f;
    bool flagA = true;
    float stepA = 0.1f;
    Ref<NoiseSettings> settings;
    Ref<Texture2D> exportTexture;
    Ref<Texture2D> previewTexture;
    float valueA = 2049.0f;
    float valueB = 128.0f;
    int32_t valueC = 2;
    Text textA;
    Ref<FilePathRecord> rawOutput;

    void ctor();
};
} // namespace Game::ScriptAssembly
