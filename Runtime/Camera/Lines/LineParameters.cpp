#include "Runtime/Camera/Lines/LineParameters.h"

#include <algorithm>
#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"

LineParameters* LineParameters::Create(MemLabelIdentifier label)
{
    void* memory = LabeledNew(sizeof(LineParameters), label, alignof(LineParameters), __FILE__, __LINE__);
    return new (memory) LineParameters(label);
}

LineParameters::LineParameters(MemLabelIdentifier label) : m_Label(label)
{
    Reset();
}

void LineParameters::Reset()
{
    widthMultiplier = 1.0f;
    widthCurve.GetKeysForEdit().clear();
    widthCurve.InvalidateCache();
    widthCurve.AddKey(Keyframe(0.0f, 1.0f, 0.0f, 0.0f));
    const GradientColorKey colors[2] = {{ColorRGBAf(1, 1, 1, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    colorGradient.SetColorKeys(colors, 2);
    colorGradient.SetAlphaKeys(alphas, 2);
    colorGradient.SetMode(Gradient::kModeBlend);
    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = kLineAlignmentView;
    textureMode = kLineTextureModeStretch;
}

void LineParameters::CopyFrom(const LineParameters& other)
{
    widthMultiplier = other.widthMultiplier;
    widthCurve = other.widthCurve;
    colorGradient = other.colorGradient;
    numCornerVertices = other.numCornerVertices;
    numCapVertices = other.numCapVertices;
    alignment = other.alignment;
    textureMode = other.textureMode;
}

void LineParameters::Unshare(LineParameters*& record)
{
    if (record == nullptr || record->GetRefCount() == 1)
        return;
    LineParameters* copy = Create(record->m_Label);
    copy->CopyFrom(*record);
    record->Release(record->m_Label);
    record = copy;
}

void LineParameters::CheckConsistency()
{
    if (!(widthMultiplier > 0.0f))
        widthMultiplier = 0.0f;
    numCornerVertices = std::clamp(numCornerVertices, 0, kMaxLineRoundingVertices);
    numCapVertices = std::clamp(numCapVertices, 0, kMaxLineRoundingVertices);
}

float LineParameters::GetStartWidth() const
{
    return widthCurve.GetKeyCount() > 0 ? widthCurve.GetKey(0).value * widthMultiplier : 0.0f;
}

float LineParameters::GetEndWidth() const
{
    const int count = widthCurve.GetKeyCount();
    return count > 0 ? widthCurve.GetKey(count - 1).value * widthMultiplier : 0.0f;
}

void LineParameters::SetStartWidth(float width)
{
    const float value = width / widthMultiplier;
    if (widthCurve.GetKeyCount() == 0)
    {
        // A curve emptied by data or a script starts again from one key.
        widthCurve.AddKey(Keyframe(0.0f, value, 0.0f, 0.0f));
        return;
    }
    widthCurve.GetKeysForEdit()[0].value = value;
    widthCurve.InvalidateCache();
}

void LineParameters::SetEndWidth(float width)
{
    const float value = width / widthMultiplier;
    const int count = widthCurve.GetKeyCount();
    if (count > 1)
    {
        widthCurve.GetKeysForEdit()[size_t(count - 1)].value = value;
        widthCurve.InvalidateCache();
        return;
    }
    widthCurve.AddKey(Keyframe(1.0f, value, 0.0f, 0.0f));
}

ColorRGBAf LineParameters::GetStartColor() const
{
    return colorGradient.GetKey(0).ToColorRGBAf();
}

ColorRGBAf LineParameters::GetEndColor() const
{
    const int last = std::clamp(colorGradient.GetNumColorKeys() - 1, 0, int(Gradient::kMaxKeys) - 1);
    return colorGradient.GetKey(last).ToColorRGBAf();
}

void LineParameters::SetStartColor(const ColorRGBAf& color)
{
    colorGradient.GetKeyForEdit(0) = ColorRGBA32(color);
}

void LineParameters::SetEndColor(const ColorRGBAf& color)
{
    if (colorGradient.GetNumColorKeys() < 2)
    {
        colorGradient.SetNumColorKeys(2);
        colorGradient.SetColorTime(1, 65535);
    }
    const int last = std::clamp(colorGradient.GetNumColorKeys() - 1, 0, int(Gradient::kMaxKeys) - 1);
    colorGradient.GetKeyForEdit(last) = ColorRGBA32(color);
}

void LineParameters::ApplyStartEndWidths(float startWidth, float endWidth)
{
    float m = endWidth > startWidth ? endWidth : startWidth;
    if (!(m > 1.0f))
        m = 1.0f;
    widthMultiplier = m;
    widthCurve.GetKeysForEdit().clear();
    widthCurve.InvalidateCache();
    widthCurve.AddKey(Keyframe(0.0f, startWidth / m, 0.0f, 0.0f));
    widthCurve.AddKey(Keyframe(1.0f, endWidth / m, 0.0f, 0.0f));
}

void LineParameters::ApplyStartEndColors(const ColorRGBA32& start, const ColorRGBA32& end)
{
    const ColorRGBAf a = start.ToColorRGBAf();
    const ColorRGBAf b = end.ToColorRGBAf();
    const GradientColorKey colors[2] = {{a, 0.0f}, {b, 1.0f}};
    const GradientAlphaKey alphas[2] = {{a.a, 0.0f}, {b.a, 1.0f}};
    colorGradient.SetColorKeys(colors, 2);
    colorGradient.SetAlphaKeys(alphas, 2);
}
