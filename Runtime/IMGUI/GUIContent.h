#pragma once
// GUIContent: what a control shows, in the form the native side draws and measures: a text, a
// tooltip and an image (a Texture's instance identifier; 0 for none).
//
//     GUIContent content(u"Fire", u"launch the torpedo");
//     style.Draw(state, rect, content, false, false, false, false);

#include <cstdint>
#include <string>

struct GUIContent
{
    GUIContent() = default;
    explicit GUIContent(std::u16string text, std::u16string tooltip = std::u16string(), int32_t image = 0)
        : m_Text(std::move(text)), m_Tooltip(std::move(tooltip)), m_Image(image)
    {
    }

    std::u16string m_Text;
    std::u16string m_Tooltip;
    int32_t m_Image = 0;
};
