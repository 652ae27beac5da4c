#include "Runtime/IMGUI/RectOffset.h"

Rectf RectOffset::Add(const Rectf& rect) const
{
    return Rectf(rect.x - m_Left, rect.y - m_Top, rect.width + m_Left + m_Right, rect.height + m_Top + m_Bottom);
}

Rectf RectOffset::Remove(const Rectf& rect) const
{
    return Rectf(rect.x + m_Left, rect.y + m_Top, rect.width - m_Left - m_Right, rect.height - m_Top - m_Bottom);
}
