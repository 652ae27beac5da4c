#pragma once
// InstancingLayout: whether a shader pass can be drawn instanced and how its per-instance data
// is laid out, derived from the parameter layouts of the pass's programs (the per-instance
// constant buffers' arrays), plus the check whether a renderer's own property block fits it.
//
//     InstancingLayout layout;
//     const GpuProgramParameters* stages[kInstancingStageCount] = {&vertex, &fragment};
//     layout.Build(stages);
//     layout.defaults = &materialProperties;
//     if (layout.maxInstances > 0 && layout.IsSheetCompatible(rendererProperties)) ... // batch
//
// The fixed names and the "instancing available" switch are set up at start-up.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"

class GpuProgramParameters;
class ShaderPropertySheet;

enum
{
    kInstancingStageCount = 6,
};

class InstancingLayout
{
public:
    enum PropertyKind : int32_t
    {
        kNotPerInstance = 0,
        kPerInstanceFloat = 1,
        kPerInstanceVector = 2,
        kPerInstanceMatrix = 3,
    };
    struct Property
    {
        FastPropertyName name;
        int32_t kind;
    };

    int32_t maxInstances = 0;
    bool hasObjectToWorld = false;
    bool hasWorldToObject = false;
    bool hasLODFade = false;
    const ShaderPropertySheet* defaults = nullptr;
    dynamic_array<Property> properties;
    int32_t perInstancePropertyCount = 0;
    int32_t bytesPerInstance = 0;

    // `stages` has kInstancingStageCount entries, null for stages without a program.
    void Build(const GpuProgramParameters* const* stages);
    void Reset();
    const Property* FindProperty(FastPropertyName name) const;
    // Whether the renderer's own properties vary per instance only through per-instance properties.
    bool IsSheetCompatible(const ShaderPropertySheet& sheet) const;
};

// The fixed names, resolved at start-up.
extern FastPropertyName kSLPropQuellinObjectToWorldArray;
extern FastPropertyName kSLPropQuellinWorldToObjectArray;
extern FastPropertyName kSLPropQuellinBaseInstanceID;
extern FastPropertyName kSLPropQuellinLODFadeArray;
// The value of per-instance matrices no sheet provides (all zeros).
const Matrix4x4f& GetInstancingDefaultMatrix();
// Follows GraphicsCaps::supportsInstancing each time the graphics start-up completes.
bool IsInstancingAvailable();
// Copies GraphicsCaps::supportsInstancing into the switch (what the start-up callback runs).
void RefreshInstancingAvailable();
