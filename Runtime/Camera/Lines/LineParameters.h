#pragma once
// LineParameters: the appearance of a line or trail ribbon (width curve and multiplier, colour
// gradient, corner and cap rounding, alignment, texture mode), shared between the renderer that
// owns it and the geometry jobs building its vertices. Writers never change a record another
// holder still reads: they unshare first and store the record they get back.
//
//     LineParameters* params = LineParameters::Create(kMemRenderer);
//     LineParameters::Unshare(params);           // before every change
//     params->SetStartWidth(0.5f);
//     params->Release(params->GetLabel());       // the last holder frees it
//
// Main thread for writers; jobs only read records they hold a reference to.

#include <cstdint>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

enum LineAlignment : int32_t
{
    kLineAlignmentView = 0,
    kLineAlignmentLocal = 1,
};

enum LineTextureMode : int32_t
{
    kLineTextureModeStretch = 0,
    kLineTextureModeTile = 1,
};

// Corner and cap rounding counts are kept within this range.
constexpr int32_t kMaxLineRoundingVertices = 90;

class LineParameters : public ThreadSharedObject
{
public:
    // A new record with the defaults and one reference.
    static LineParameters* Create(MemLabelIdentifier label);
    // Copy-on-write: with more than one holder `record` is replaced by a private copy (one
    // reference of the old record is released).
    static void Unshare(LineParameters*& record);

    explicit LineParameters(MemLabelIdentifier label);
    // Readers that convert stored data build a temporary record.
    LineParameters() : LineParameters(kMemRenderer) {}
    ~LineParameters() override = default;

    void Reset();
    // A multiplier not above 0 becomes 0; corner and cap counts are clamped to 0 … 90.
    void CheckConsistency();

    MemLabelIdentifier GetLabel() const { return m_Label; }

    float GetStartWidth() const;
    float GetEndWidth() const;
    void SetStartWidth(float width);
    void SetEndWidth(float width);
    ColorRGBAf GetStartColor() const;
    ColorRGBAf GetEndColor() const;
    void SetStartColor(const ColorRGBAf& color);
    void SetEndColor(const ColorRGBAf& color);

    float widthMultiplier;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices;
    int32_t numCapVertices;
    int32_t alignment;
    int32_t textureMode;

    static const char* GetTypeString() { return "LineParameters"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Records older than version 2 kept a start and end width and colour; this turns them into
    // the multiplier, curve and gradient.
    void ApplyStartEndWidths(float startWidth, float endWidth);
    void ApplyStartEndColors(const ColorRGBA32& start, const ColorRGBA32& end);

private:
    void CopyFrom(const LineParameters& other);

    MemLabelIdentifier m_Label;
};

template<class TransferFunction>
void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(widthMultiplier, "widthMultiplier");
    transfer.Transfer(widthCurve, "widthCurve");
    transfer.Transfer(colorGradient, "colorGradient");
    transfer.Transfer(numCornerVertices, "numCornerVertices");
    transfer.Transfer(numCapVertices, "numCapVertices");
    transfer.Transfer(alignment, "alignment");
    transfer.Transfer(textureMode, "textureMode");
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        float startWidth = 1.0f, endWidth = 1.0f;
        transfer.Transfer(startWidth, "startWidth");
        transfer.Transfer(endWidth, "endWidth");
        ApplyStartEndWidths(startWidth, endWidth);
        ColorRGBA32 startColor(255, 255, 255, 255), endColor(255, 255, 255, 255);
        transfer.Transfer(startColor, "m_StartColor");
        transfer.Transfer(endColor, "m_EndColor");
        ApplyStartEndColors(startColor, endColor);
    }
}
