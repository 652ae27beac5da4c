#pragma once
// QuellinEngine.Bounds: an axis-aligned box as centre and extents (half sizes), laid out as the
// engine's AABB. Extents are never corrected: a size or min/max pair given the wrong way round
// leaves them negative.
//
//     Bounds box{};
//     box.ctor(Vector3{0, 0, 0}, Vector3{2, 4, 6});      // min (-1, -2, -3), max (1, 2, 3)
//     box.Encapsulate(point);
//     bool inside = box.Contains(point);                 // closed box, tested natively
#include <cstdint>

#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace System
{
class String;
}

namespace QuellinEngine
{
struct Bounds
{
    SCRIPT_STRUCT(Bounds);
    Vector3 m_Center, m_Extents;

    // The script constructor (center, size): extents = size * 0.5. Braces still set the two fields
    // as they are laid out (Bounds{center, extents}).
    void ctor(Vector3 center, Vector3 size)
    {
        m_Center = center;
        m_Extents = size * 0.5f;
    }

    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 value) { m_Center = value; }
    Vector3 get_extents() const { return m_Extents; }
    void set_extents(Vector3 value) { m_Extents = value; }
    Vector3 get_size() const { return m_Extents * 2.0f; }
    void set_size(Vector3 value) { m_Extents = value * 0.5f; }
    Vector3 get_min() const { return m_Center - m_Extents; }
    void set_min(Vector3 value) { SetMinMax(value, get_max()); }
    Vector3 get_max() const { return m_Center + m_Extents; }
    void set_max(Vector3 value) { SetMinMax(get_min(), value); }

    void SetMinMax(Vector3 min, Vector3 max);
    void Encapsulate(Vector3 point);
    bool Contains(Vector3 point) const;
    static bool Internal_Contains(Bounds bounds, Vector3 point);

    bool Equals(scriptrt::Ref<System::Object> other) const;
    // The centre's hash ^ (the extents' hash << 2).
    int32_t GetHashCode() const;
    scriptrt::Ref<System::String> ToString() const;

    // Centres equal by the vector tolerance, then extents.
    friend bool operator==(Bounds a, Bounds b) { return a.m_Center == b.m_Center && a.m_Extents == b.m_Extents; }
    friend bool operator!=(Bounds a, Bounds b) { return !(a == b); }
};
} // namespace QuellinEngine
