#pragma once
// GpuProgramParameters: the parameter layout of one GPU program (which properties it reads,
// where and in which form) and the writers of its program value buffer, the flat block of
// values, texture bindings and buffer handles the program applies before a draw.
//
//     GpuProgramParameters layout;
//     layout.AddVectorParam("_Color", location, 0, kShaderParamFloat, 4, -1, nullptr);
//     layout.AddTextureParam("_MainTex", 0, -1, kTexDim2D, nullptr);
//     layout.FinishLayout();                                  // then read-only
//     dynamic_array<uint8_t> buffer;
//     layout.WriteAllValues(&materialSheet, &globalSheet, buffer, 0, nullptr, nullptr);
//
// Buffer format: value block (headers (count << 16 | position), values, 0x0000FFFF), one value
// block per constant buffer, texture block (count, then {unit, sampler, texture} each), buffer
// block ({position, handle} pairs, then 0xFFFFFFFF).

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

class GfxDevice;
class ShaderPropertySheet;
struct GpuValueWriter;

// Data type codes of a value parameter.
enum ShaderParamType : int32_t
{
    kShaderParamFloat = 0,
    kShaderParamInt = 1,
    kShaderParamBool = 2,
    kShaderParamHalf = 3,
    kShaderParamShort = 4,
    kShaderParamUInt = 5,
};

// A texture parameter of this dimension takes a texture of any dimension (the others are the
// device's texture dimension codes).
enum : int32_t
{
    kTexDimParamAny = 1,
};

// One texture binding of a value buffer's texture block (what GfxDevice::SetTextures takes).
struct GfxTextureBinding
{
    int32_t unit;
    int32_t sampler;
    TextureID texture;
};

enum : uint32_t
{
    kValueBlockEnd = 0x0000FFFF,
    kBufferBlockEnd = 0xFFFFFFFF,
};

// Where a looked-up value came from.
enum GpuValueSource : int32_t
{
    kValueFromFirstSheet = 0,
    kValueFromSecondSheet = 1,
    kValueFromBuiltins = 2,
    kValueNameUnresolved = 3,
    kValueDefault = 4,
};

// A display-list patch: where a value of a recorded value buffer must be re-read on replay.
struct DisplayListPatch
{
    int32_t sourceIndex;
    int32_t name;
    int32_t targetOffset;
    int32_t textureUnit;
    int32_t count;
    int32_t textureExtra;
};

// The recording context of a display list: five patch lists and their totals.
struct GpuProgramPatchContext
{
    dynamic_array<DisplayListPatch> floats, vectors, matrices, textures, buffers;
    int32_t floatTotal = 0, vectorTotal = 0, matrixTotal = 0, texturePatchCount = 0, bufferPatchCount = 0;
};

class GpuProgramParameters
{
public:
    enum : uint8_t
    {
        kValueIsMatrix = 1,
        kValueMatrixAsVectors = 2,
    };
    // Constant buffer kinds.
    enum : int32_t
    {
        kConstantBufferOrdinary = 0,
        kConstantBufferPerInstance = 1,
        kConstantBufferDeviceFilled = 2,
    };

    struct ValueParameter
    {
        FastPropertyName name;
        int32_t index;
        int32_t arraySize;
        int32_t dataType;
        uint8_t rows;
        uint8_t columns;
        uint8_t flags;
        bool IsMatrix() const { return (flags & kValueIsMatrix) != 0; }
    };
    typedef dynamic_array<ValueParameter> ValueParameterArray;

    struct TextureParameter
    {
        FastPropertyName name;
        int32_t index;
        int32_t sampler;
        int32_t dimension;
    };
    struct RandomWriteParameter
    {
        FastPropertyName name;
        int32_t index;
        int32_t value;
    };
    struct BufferParameter
    {
        FastPropertyName name;
        int32_t index;
        int32_t extra0;
        int32_t extra1;
    };
    struct ConstantBuffer
    {
        FastPropertyName name;
        ValueParameterArray values;
        int32_t size = 0;
        int32_t bindIndex = 0;
        int32_t kind = kConstantBufferOrdinary;
        int32_t floatCount = 0, vectorCount = 0, matrixCount = 0;
    };

    GpuProgramParameters();
    ~GpuProgramParameters();
    GpuProgramParameters(const GpuProgramParameters&) = default;
    GpuProgramParameters& operator=(const GpuProgramParameters&) = default;

    // Building ------------------------------------------------------------------------------
    void AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t dataType, int32_t columns,
                        int32_t constantBuffer, dynamic_array<int32_t>* usedNames);
    void AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t dataType, int32_t rows,
                        int32_t columns, int32_t constantBuffer, dynamic_array<int32_t>* usedNames);
    void AddValueParam(const char* name, int32_t index, int32_t arraySize, int32_t dataType, int32_t rows,
                       int32_t columns, int32_t constantBuffer, uint8_t flags, dynamic_array<int32_t>* usedNames);
    void AddTextureParam(const char* name, int32_t index, int32_t sampler, int32_t dimension,
                         dynamic_array<int32_t>* usedNames);
    void AddRandomWriteParam(const char* name, int32_t index, int32_t value, dynamic_array<int32_t>* usedNames);
    void AddBufferParam(const char* name, int32_t index, dynamic_array<int32_t>* usedNames, int32_t extra0 = -1,
                        int32_t extra1 = -1);
    // Appends a constant buffer record (before its parameters are added).
    ConstantBuffer& AddConstantBuffer(const char* name, int32_t size, int32_t bindIndex, int32_t kind);
    // Sorts the value lists and computes the counts and the value buffer size. Call once.
    void FinishLayout();

    // Value buffers -------------------------------------------------------------------------
    void WriteAllValues(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                        dynamic_array<uint8_t>& output, int32_t streamOffset, GpuProgramPatchContext* patches,
                        bool* outFallback) const;
    void WriteSheetValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& output) const;

    // Reading -------------------------------------------------------------------------------
    int32_t GetFloatCount() const { return m_FloatCount; }
    int32_t GetVectorCount() const { return m_VectorCount; }
    int32_t GetMatrixCount() const { return m_MatrixCount; }
    int32_t GetValueBufferSize() const { return m_ValueBufferSize; }
    const ValueParameterArray& GetValueParams() const { return m_ValueParams; }
    const dynamic_array<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<RandomWriteParameter>& GetRandomWriteParams() const { return m_RandomWriteParams; }
    const dynamic_array<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const dynamic_array<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    dynamic_array<ConstantBuffer>& GetConstantBuffers() { return m_ConstantBuffers; }
    const BuiltinMatrixParamIndices& GetBuiltinMatrixParams() const { return m_BuiltinMatrices; }

    // Sorts a list ascending by rows, columns, matrix flag; the counts of its three runs.
    static void SortValueParams(ValueParameterArray& list, int32_t& floats, int32_t& vectors, int32_t& matrices);
    static int32_t ComputeValueBlockSize(const ValueParameterArray& list, int32_t floats, int32_t vectors,
                                         int32_t matrices);

    // What the texture module answers for "the default texture of a dimension" (0 until set).
    typedef TextureID DefaultTextureFunction(int32_t dimension);
    static void SetDefaultTextureFunction(DefaultTextureFunction* function);
    static TextureID GetDefaultTexture(int32_t dimension);

private:
    // Most bytes a writer appends (the value buffer size; computed when the layout is unfinished).
    size_t WriteBound() const;
    void WriteValueBlock(const ValueParameterArray& list, const ShaderPropertySheet* first,
                         const ShaderPropertySheet* second, const BuiltinShaderParamValues* builtins,
                         GpuValueWriter& output, int32_t streamOffset, GpuProgramPatchContext* patches) const;
    static void WriteSheetValueBlock(const ValueParameterArray& list, const ShaderPropertySheet& sheet,
                                     GpuValueWriter& output);

    int32_t m_FloatCount;
    int32_t m_VectorCount;
    int32_t m_MatrixCount;
    int32_t m_ValueBufferSize;
    ValueParameterArray m_ValueParams;
    dynamic_array<TextureParameter> m_TextureParams;
    dynamic_array<RandomWriteParameter> m_RandomWriteParams;
    dynamic_array<BufferParameter> m_BufferParams;
    dynamic_array<ConstantBuffer> m_ConstantBuffers;
    BuiltinMatrixParamIndices m_BuiltinMatrices;
};

// Inserts the name into the sorted list unless it is there already.
void AddUsedPropertyName(dynamic_array<int32_t>& list, int32_t name);

// Binds a value buffer's texture block through the device (when its count is not 0); returns
// the address after the block.
const uint8_t* ApplyTextureBlock(const uint8_t* block, GfxDevice& device, int32_t stage);
