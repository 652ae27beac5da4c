#pragma once
// GlobalShaderState: the shader state that applies engine-wide, the global keyword set and the
// global property sheet, plus the two switches pass application reads. The graphics start-up
// creates the one instance; render loops that need a variant for one stage copy it.
//
//     GlobalShaderState::Create();                                    // graphics start-up
//     GlobalShaderState& state = *GetGlobalShaderState();
//     state.keywords.Enable(ShaderKeywordMap::Create("FOG_ON"));
//     GlobalShaderState local;                                        // a loop's own copy
//     local.CopyFrom(state);
//     GlobalShaderState::Destroy();                                   // graphics shut-down
//
// No lock: the script setters and pass application use the instance from the main thread.

#include <cstdint>

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

struct ShaderTextureInfo;

class GlobalShaderState
{
public:
    GlobalShaderState();
    GlobalShaderState(const GlobalShaderState&) = delete;
    GlobalShaderState& operator=(const GlobalShaderState&) = delete;

    // Copies every field; the copy owns its own sheet, so changing it leaves `source` alone.
    void CopyFrom(const GlobalShaderState& source);

    // Makes the instance (a second call keeps the first).
    static void Create();
    // Frees the instance and clears the pointer; nothing when there is none.
    static void Destroy();

    uint32_t word = 0;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    // Set: pass application binds the pass's stencil state with its reference; clear: only the
    // reference reaches the device.
    bool applyStencil = true;
    // Set: pass application keeps unsupported variants (with a warning) instead of removing them.
    bool jobifiedRendering = false;
};

// The instance; null before Create and after Destroy.
GlobalShaderState* GetGlobalShaderState();

// The script API's global setters. Without an instance they do nothing.
namespace GlobalShaders
{
void SetFloat(FastPropertyName name, float value);
void SetVector(FastPropertyName name, const Vector4f& value);
// Null `texture` stores an empty texture entry under the name.
void SetTexture(FastPropertyName name, const ShaderTextureInfo* texture);
// Turns the keyword on in the global set (the name is added to the keyword map when new).
void EnableKeyword(const char* keyword);
void DisableKeyword(const char* keyword);
bool IsKeywordEnabled(const char* keyword);
} // namespace GlobalShaders
