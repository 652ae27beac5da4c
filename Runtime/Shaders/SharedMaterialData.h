#pragma once
// SharedMaterialData: a material's drawing record, reference counted and copy-on-write. It holds
// the property sheet drawn with (the shader's defaults overlaid with the saved values), the
// material's keyword set, its sub-shader tag overrides and two hashes. Renderers and render jobs
// take a reference and read it; the material copies it before writing when anyone else holds it,
// so a record being drawn never changes.
//
//     SharedMaterialData* data = material->AcquireSharedMaterialData();   // one reference for us
//     ... data->properties, data->keywords, data->stateKey ...
//     data->Release(kMemMaterial);

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class Shader;
class GlobalShaderState;
class GrabTextureMap;
namespace Velmar
{
class Pass;
class SubProgram;
} // namespace Velmar

class SharedMaterialData : public ThreadSharedObject
{
public:
    enum : uint8_t
    {
        kBuilt = 1,       // properties reflect the shader and the saved properties
        kHashesStale = 2, // shadowCasterHash and stateKey need recomputing
    };

    struct TagOverride
    {
        int32_t name;
        int32_t value;
    };

    SharedMaterialData();
    // A copy with its own sheet and a reference count of 1.
    explicit SharedMaterialData(const SharedMaterialData& source);
    ~SharedMaterialData() override;
    SharedMaterialData& operator=(const SharedMaterialData&) = delete;
    // Takes over source's contents into this record's own arrays (no allocation when they are
    // large enough, as for a record that held the same material before). Only for a record
    // nobody else holds.
    void AssignFrom(const SharedMaterialData& source);

    bool NeedsBuild() const { return (flags & kBuilt) == 0 || shader == nullptr; }
    bool IsValidForDrawing() const { return (flags & kBuilt) != 0 && (flags & kHashesStale) == 0; }

    // Applies one pass with the record's keywords added to the context's for the call (restored
    // also when the application throws). No build happens: the record was acquired built.
    const Velmar::SubProgram* ApplyPass(GlobalShaderState& context, Shader* shader, Velmar::Pass& pass,
                                        GrabTextureMap* grabMap, Velmar::SubProgram** chosenOut) const;

    // Tag overrides, sorted by name id, one per name.
    int32_t FindTagOverride(int32_t nameID) const;
    void SetTagOverride(int32_t nameID, int32_t valueID);
    void EraseTagOverride(int32_t nameID);

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t shadowCasterHash = 0;
    uint32_t stateKey = 0;
    uint8_t flags = 0;
    int32_t ownerInstanceID = 0;
    dynamic_array<TagOverride> tagOverrides;
};
