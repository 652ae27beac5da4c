#pragma once
// [DefaultExecutionOrder(n)]: the update order of a behaviour class (lower runs first).
#include <cstdint>

#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class DefaultExecutionOrder : public System::Attribute
{
    SCRIPT_CLASS(DefaultExecutionOrder, System::Attribute);

public:
    void ctor(int32_t order) { m_Order = order; }
    int32_t get_order() { return m_Order; }

private:
    int32_t m_Order;
};
} // namespace QuellinEngine
