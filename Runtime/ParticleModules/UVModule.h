#pragma once
// UVModule (texture sheet animation): the settings of the module that steps particles through the
// tiles of a texture sheet, the whole sheet or one row, over their life.
//
//     UVModule sheet;                                // disabled, 1 × 1 tiles, once over the life
//     sheet.tilesX = 4;
//     sheet.tilesY = 2;
//     sheet.CheckConsistency();                      // as after every load

#include <cstdint>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemParticles;

class UVModule : public ParticleSystemModule
{
public:
    enum AnimationType : int32_t
    {
        kWholeSheet = 0,
        kSingleRow = 1,
    };

    UVModule() { Reset(); }

    // Disabled, one tile, whole sheet once over the life (frames 0 … 0.9999), random rows, all
    // texture channels, no flips, no start frame.
    void Reset();
    // Animation type 0 … 1, at least one tile each way, a whole number of at least one cycle, the
    // row inside the sheet, the frame curves' scalars 0 … 0.9999 (rebuilt), the flip shares 0 … 1.
    void CheckConsistency();

    // The random offsets of the frame curve's, the start frame's and the row's picks.
    static constexpr uint32_t kFrameRandomOffset = 326370691u;
    static constexpr uint32_t kStartFrameRandomOffset = 1454627760u;
    static constexpr uint32_t kRowRandomOffset = 2941263940u;
    // Each particle's frame value in [0, 1): its place in the whole sheet, row by row.
    void Evaluate(const ParticleSystemParticles& particles, float* frames) const;
    // Serialized as "UVModule": "enabled" (aligned), "frameOverTime", "startFrame", "tilesX",
    // "tilesY", "animationType", "rowIndex", "cycles", "uvChannelMask", "flipU", "flipV",
    // "randomRow" (aligned).
    static const char* GetTypeString() { return "UVModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(startFrame, "startFrame");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(uvChannelMask, "uvChannelMask");
        transfer.Transfer(flipU, "flipU");
        transfer.Transfer(flipV, "flipV");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }

    // Progress through the sheet (or a row) over the normalised age.
    MinMaxCurve frameOverTime;
    // Added to the progress; evaluated once at time 0.
    MinMaxCurve startFrame;
    int32_t tilesX;
    int32_t tilesY;
    int32_t animationType;
    int32_t rowIndex;
    float cycles;
    int32_t uvChannelMask;
    float flipU;
    float flipV;
    bool randomRow;
};
