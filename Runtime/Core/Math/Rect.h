#pragma once
// Rectf: x, y, width, height (floats); x/y is the minimum corner.

#include "Runtime/Core/Math/Vector2.h"

struct Rectf
{
    float x, y, width, height;

    // Serialized as "Rectf": "x", "y", "width", "height" (version 2).
    static const char* GetTypeString() { return "Rectf"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }

    Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight)
    {
    }

    float GetXMin() const { return x; }
    float GetXMax() const { return x + width; }
    float GetYMin() const { return y; }
    float GetYMax() const { return y + height; }
    Vector2f GetPosition() const { return Vector2f(x, y); }
    Vector2f GetSize() const { return Vector2f(width, height); }
    Vector2f GetCenter() const { return Vector2f(x + width * 0.5f, y + height * 0.5f); }
    bool IsEmpty() const { return !(width > 0.0f && height > 0.0f); }

    // Half-open: the minimum edges are inside, the maximum edges are not.
    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }

    bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const Rectf& o) const { return !(*this == o); }
};
