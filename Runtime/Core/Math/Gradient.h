#pragma once
// Gradient: a colour ramp over time 0 … 1 with up to eight colour keys and eight alpha keys,
// blended between neighbouring keys (mode 0) or taking the next key's colour (any other mode).
// Key colours are stored as ColorRGBA32 slots: colour key i uses the red, green and blue of
// slot i, alpha key i the alpha of slot i. Key times are stored as time × 65535.
//
//     Gradient g;                                        // white, opaque
//     GradientColorKey colors[2] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 0, 1), 1.0f}};
//     g.SetColorKeys(colors, 2);
//     ColorRGBA32 mid = g.Evaluate(0.5f);                // 128, 0, 127, 255
//     GradientSampleTable table;
//     g.BuildSampledTable(table);                        // the particle system's flattened form

#include <cstdint>

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"

struct GradientColorKey
{
    ColorRGBAf color; // alpha ignored
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

// Flattened gradient: colours at ascending times (the last used one 1.0), and for each entry from
// the second on the reciprocal of its distance to the previous time (infinite for equal times).
struct GradientSampleTable
{
    ColorRGBA32 colors[16];
    float times[16];
    float spans[16];
    uint32_t count;
};

class Gradient
{
public:
    enum
    {
        kMaxKeys = 8
    };
    enum
    {
        kModeBlend = 0,
        kModeFixed = 1
    };

    Gradient();
    ~Gradient() {}

    // At most 8 keys are taken; values and times are clamped to 0 … 1 and the keys sorted by time
    // (stable). Fewer than 2 keys give two keys of the first key's colour at 0 and 1.
    void SetColorKeys(const GradientColorKey* keys, int count);
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);
    // Raises key counts below 2 to 2 (slot 1 copies slot 0, times 0 and 65535) and caps them at 8.
    void EnsureMinimumKeys();

    // Colours at four times (clamped to the first and last key).
    void Evaluate4(const float times[4], ColorRGBA32 out[4]) const;
    ColorRGBA32 Evaluate(float time) const;
    void BuildSampledTable(GradientSampleTable& out) const;

    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    // Slots and indices are 0 … kMaxKeys - 1, whatever the number of keys in use.
    const ColorRGBA32& GetKey(int slot) const
    {
        QUELLIN_ASSERT(slot >= 0 && slot < kMaxKeys, "Gradient::GetKey: slot outside 0-7");
        return m_Keys[slot];
    }
    uint16_t GetColorTime(int index) const
    {
        QUELLIN_ASSERT(index >= 0 && index < kMaxKeys, "Gradient::GetColorTime: index outside 0-7");
        return m_ColorTimes[index];
    }
    uint16_t GetAlphaTime(int index) const
    {
        QUELLIN_ASSERT(index >= 0 && index < kMaxKeys, "Gradient::GetAlphaTime: index outside 0-7");
        return m_AlphaTimes[index];
    }
    // Direct edits of one slot, one key time or the key counts (counts above 8 are capped on
    // use); renderers that keep start and end colours in slots 0 and count - 1 write through them.
    ColorRGBA32& GetKeyForEdit(int slot)
    {
        QUELLIN_ASSERT(slot >= 0 && slot < kMaxKeys, "Gradient::GetKeyForEdit: slot outside 0-7");
        return m_Keys[slot];
    }
    void SetColorTime(int index, uint16_t time) { m_ColorTimes[index & (kMaxKeys - 1)] = time; }
    void SetAlphaTime(int index, uint16_t time) { m_AlphaTimes[index & (kMaxKeys - 1)] = time; }
    void SetNumColorKeys(int count) { m_NumColorKeys = static_cast<uint8_t>(count < 0 ? 0 : count > 8 ? 8 : count); }
    void SetNumAlphaKeys(int count) { m_NumAlphaKeys = static_cast<uint8_t>(count < 0 ? 0 : count > 8 ? 8 : count); }
    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }

    bool operator==(const Gradient& o) const;

    // Serialized as "Gradient": "key0"-"key7", "ctime0"-"ctime7", "atime0"-"atime7", "m_Mode",
    // "m_NumColorKeys", "m_NumAlphaKeys" (each marked hidden, meta flag 1), then alignment; reading
    // normalises the key counts.
    static const char* GetTypeString() { return "Gradient"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                              "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                              "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_Keys[i], kKeyNames[i], 0x1);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], 0x1);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], 0x1);
        transfer.Transfer(m_Mode, "m_Mode", 0x1);
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", 0x1);
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", 0x1);
        transfer.Align();
        if (transfer.IsReading())
            EnsureMinimumKeys();
    }

private:
    ColorRGBA32 EvaluateKeys(float s, const uint16_t* times, int count) const;
    // Fewer than two keys: two, holding the first key's value over the whole range.
    void PadColorKeys();
    void PadAlphaKeys();

    ColorRGBA32 m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int32_t m_Mode;
};
