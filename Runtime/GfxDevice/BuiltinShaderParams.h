#pragma once
// Built-in shader parameters: the engine-provided values shaders read by name (matrices,
// lights, fog, time, probes, default textures). Four name tables number them; the device keeps
// the current values in its built-in value block at those numbers, so uploading is a copy.
//
//     InitializeBuiltinShaderParamNames();            // once, when property names start
//     int index;
//     if (FindBuiltinVectorParam("_ProjectionParams", index)) ...   // index 38
//     GetBuiltinMatrixName(1);                         // "quellin_MatrixV"
//     CleanupBuiltinShaderParamNames();
//
// Lookups are exact, byte-wise (case matters); aliases and array names map onto the same
// indices. The record does not change between initialise and clean-up, so lookups need no lock.

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

enum
{
    kBuiltinPerDrawMatrixCount = 6,
    kBuiltinVectorParamCount = 110,
    kBuiltinMatrixParamCount = 19,
    kBuiltinTextureParamCount = 22,
};

// Per-draw matrices (computed by the back ends at each draw).
enum BuiltinPerDrawMatrix
{
    kShaderMatMVP = 0,
    kShaderMatMV,
    kShaderMatObjectToWorld,
    kShaderMatWorldToObject,
    kShaderMatTransMV,
    kShaderMatInvTransMV,
};

// Vector numbers the device itself writes.
enum
{
    kShaderVecProjectionParams = 38,
    kShaderVecStereoEyeIndex = 109,
};

// Matrix numbers the transform state keeps.
enum
{
    kShaderMatProj = 0,
    kShaderMatView = 1,
    kShaderMatInvView = 2,
    kShaderMatViewProj = 3,
};

// A property-name handle naming a built-in carries its table in the top two bits.
enum : uint32_t
{
    kBuiltinVectorNameTag = 0x40000000,
    kBuiltinMatrixNameTag = 0x80000000,
    kBuiltinTextureNameTag = 0xC0000000,
};

// Where a program reads one per-draw matrix; gpuIndex -1: not used by the program.
struct BuiltinMatrixParam
{
    int32_t gpuIndex;
    int16_t rows;
    int16_t cols;
    int32_t cbKey;
    bool isVectorArray;
};

struct BuiltinMatrixParamIndices
{
    BuiltinMatrixParam mat[kBuiltinPerDrawMatrixCount];
};

// One built-in texture entry: five 32-bit words, {0, 0, 1, 0, -1} at start.
struct BuiltinTextureParam
{
    uint32_t textureID;
    uint32_t samplerID;
    int32_t dimension;
    uint32_t flags;
    int32_t stage;
};

// The device's block of built-in values, laid out by the table numbers.
struct BuiltinShaderParamValues
{
    Vector4f vectors[kBuiltinVectorParamCount];
    Matrix4x4f matrices[kBuiltinMatrixParamCount];
    BuiltinTextureParam textures[kBuiltinTextureParamCount];

    // Zeroed vectors and matrices, texture entries {0, 0, 1, 0, -1}.
    void Reset();
};

// Builds the tables once; a second call does nothing.
void InitializeBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// True with the index when the text names an entry of that table (aliases and array names
// included). Property names try vector, matrix, texture in this order.
bool FindBuiltinPerDrawMatrixParam(const char* name, int& outIndex);
bool FindBuiltinVectorParam(const char* name, int& outIndex);
bool FindBuiltinMatrixParam(const char* name, int& outIndex);
bool FindBuiltinTextureParam(const char* name, int& outIndex);

// Writes {index, rows, columns, key, vector-array flag} into the binding table entry of a
// per-draw matrix name; false (nothing written) for other names.
bool SetBuiltinPerDrawMatrixParam(BuiltinMatrixParamIndices& bindings, const char* name, int index, int rows,
                                  int columns, int constantBufferKey, bool isVectorArray);

// The list name at an index, "<noninit>" outside the table.
const char* GetBuiltinPerDrawMatrixName(int index);
const char* GetBuiltinVectorName(int index);
const char* GetBuiltinMatrixName(int index);
const char* GetBuiltinTextureName(int index);

// Array length that starts at an index (1 for a plain entry, 0 outside the table).
uint16_t GetBuiltinVectorArraySize(int index);
uint16_t GetBuiltinMatrixArraySize(int index);
