#pragma once
// QuellinEngine.LayerMask: one bit per layer, and the names of the layers.
//
//     int32_t water = LayerMask::NameToLayer("Water"_s);   // -1 when no layer has the name
//     LayerMask mask{1 << water};
#include <cstdint>

#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
struct LayerMask
{
    SCRIPT_STRUCT(LayerMask);
    int32_t m_Mask;

    int32_t get_value() const { return m_Mask; }
    void set_value(int32_t value) { m_Mask = value; }
    // An unnamed layer gives ""; an index outside 0..31 is logged and gives "".
    static scriptrt::Ref<System::String> LayerToName(int32_t layer);
    static int32_t NameToLayer(scriptrt::Ref<System::String> layerName);
};
} // namespace QuellinEngine
