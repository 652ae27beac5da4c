// libFuzzer target: the stored particle settings (the curve and gradient values and the module
// blocks) read from arbitrary bytes by the binary read in either byte order and by the type-tree
// read of the running layout, each module then clamped as after loading. Whatever the input, the
// read must not touch memory outside the input, allocate beyond it, or leave a value the particle
// kernels cannot evaluate without faulting.
//
// Input: one option byte (bit 0: swapped byte order, bit 1: type-tree read, bits 2-7: what is
// read: 0 a curve, 1 a gradient, 2-16 a module block, 17 the main settings, 18 and up the inherit
// velocity module), then the record.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/ParticleModules/ClampVelocityModule.h"
#include "Runtime/ParticleModules/CollisionModule.h"
#include "Runtime/ParticleModules/ColorBySpeedModule.h"
#include "Runtime/ParticleModules/EmissionModule.h"
#include "Runtime/ParticleModules/InheritVelocityModule.h"
#include "Runtime/ParticleModules/InitialModule.h"
#include "Runtime/ParticleModules/LightsModule.h"
#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/NoiseModule.h"
#include "Runtime/ParticleModules/RotationBySpeedModule.h"
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/ParticleModules/SizeBySpeedModule.h"
#include "Runtime/ParticleModules/SubModule.h"
#include "Runtime/ParticleModules/Tests/MainSettingsBlock.h"
#include "Runtime/ParticleModules/TrailModule.h"
#include "Runtime/ParticleModules/TriggerModule.h"
#include "Runtime/ParticleModules/UVModule.h"
#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

namespace
{
bool Quiet(LogType, const char*, va_list)
{
    return false;
}

template<class T>
void Read(T& value, const uint8_t* data, size_t size, bool swapped, bool byTree);

template<class Module>
void ReadModule(const uint8_t* data, size_t size, bool swapped, bool byTree)
{
    Module module;
    Read(module, data, size, swapped, byTree);
    if constexpr (std::is_same_v<Module, MainSettingsBlock>)
        module.settings.CheckConsistency();
    else if constexpr (!std::is_same_v<Module, SubModule>) // the list has no clamps
        module.CheckConsistency();
}

template<class T>
void Read(T& value, const uint8_t* data, size_t size, bool swapped, bool byTree)
{
    MemoryCacheReader source(data, size);
    if (byTree)
    {
        static TypeTree tree;
        if (tree.Root().IsNull())
        {
            T sample;
            TypeTreeBuildTransfer build(tree, 0);
            build.Transfer(sample, "Base");
        }
        TypeTreeReadTransfer transfer;
        if (transfer.SetupRead(source, tree.Root(), 0, size, swapped ? kSwapEndianess : 0, kMemTempAlloc))
            transfer.Transfer(value, "Base");
        transfer.End();
    }
    else if (swapped)
    {
        BinaryReadTransfer<true> transfer;
        transfer.SetupRead(source, 0, size, 0, kMemTempAlloc);
        transfer.Transfer(value, "Base");
        transfer.End();
    }
    else
    {
        BinaryReadTransfer<false> transfer;
        transfer.SetupRead(source, 0, size, 0, kMemTempAlloc);
        transfer.Transfer(value, "Base");
        transfer.End();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (SetPrintfRedirect(&Quiet), true);
    (void)quiet;
    if (size < 1)
        return 0;
    const bool swapped = (data[0] & 1) != 0;
    const bool byTree = (data[0] & 2) != 0;
    const int kind = data[0] >> 2;
    const uint8_t* record = data + 1;
    const size_t length = size - 1;
    switch (kind)
    {
        case 0:
        case 1: break;
        case 2: ReadModule<EmissionModule>(record, length, swapped, byTree); return 0;
        case 3: ReadModule<UVModule>(record, length, swapped, byTree); return 0;
        case 4: ReadModule<NoiseModule>(record, length, swapped, byTree); return 0;
        case 5: ReadModule<TrailModule>(record, length, swapped, byTree); return 0;
        case 6: ReadModule<ColorBySpeedModule>(record, length, swapped, byTree); return 0;
        case 7: ReadModule<SizeBySpeedModule>(record, length, swapped, byTree); return 0;
        case 8: ReadModule<RotationBySpeedModule>(record, length, swapped, byTree); return 0;
        case 9: ReadModule<ClampVelocityModule>(record, length, swapped, byTree); return 0;
        case 11: ReadModule<InitialModule>(record, length, swapped, byTree); return 0;
        case 12: ReadModule<ShapeModule>(record, length, swapped, byTree); return 0;
        case 13: ReadModule<CollisionModule>(record, length, swapped, byTree); return 0;
        case 14: ReadModule<TriggerModule>(record, length, swapped, byTree); return 0;
        case 15: ReadModule<SubModule>(record, length, swapped, byTree); return 0;
        case 16: ReadModule<LightsModule>(record, length, swapped, byTree); return 0;
        case 17: ReadModule<MainSettingsBlock>(record, length, swapped, byTree); return 0;
        default: ReadModule<InheritVelocityModule>(record, length, swapped, byTree); return 0;
    }
    if (kind == 1)
    {
        MinMaxGradient gradient;
        Read(gradient, data + 1, size - 1, swapped, byTree);
        GradientSampleTable tables[2];
        gradient.BuildSampleTables(tables);
        (void)gradient.EvaluateColor(0.5f, 0.5f);
        return 0;
    }
    MinMaxCurve curve;
    Read(curve, data + 1, size - 1, swapped, byTree);
    (void)curve.Evaluate(0.5f, 0.5f);
    (void)curve.FindMinMaxValue();
    (void)curve.FindMinMaxIntegrated();
    (void)curve.FindMinMaxDoubleIntegrated();
    const MinMaxCurve* axes[3] = {&curve, &curve, &curve};
    float times[4] = {0.0f, 0.3f, 1.0f, 2.0f}, x[4], y[4], z[4];
    const float* randoms[3] = {times, times, times};
    float* out[3] = {x, y, z};
    EvaluateThreeAxes(ChooseThreeAxisKernel(curve, curve, curve), axes, times, randoms, out, 0, 4);
    return 0;
}
