#pragma once
// QuellinEngine.LayerMask: one bit per layer, and the names of the layers.
//
//     int32_t water = LayerMask::NameToLayer("Water"_s);   // -1 when no layer has the name
//     LayerMask mask{1 << water};
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
struct LayerMask
{
    SCRIPT_STRUCT(LayerMask);
    int32_t m_Mask;

    LayerMask() = default;
    // The conversions to and from int keep all 32 bits (negative masks included).
    LayerMask(int32_t mask) : m_Mask(mask) {}
    operator int32_t() const { return m_Mask; }

    int32_t get_value() const { return m_Mask; }
    // An unnamed layer gives ""; an index outside 0..31 is logged and gives "".
    static scriptrt::Ref<System::String> LayerToName(int32_t layer);
    static int32_t NameToLayer(scriptrt::Ref<System::String> layerName);
    // The bits of the named layers; unknown names are skipped, a null array raises
    // ArgumentNullException.
    static int32_t GetMask(scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::String>>> layerNames);
};
} // namespace QuellinEngine
