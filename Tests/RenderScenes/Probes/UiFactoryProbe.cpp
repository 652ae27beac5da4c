#include "Tests/RenderScenes/Probes/UiFactoryProbe.h"

#include <algorithm>

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/DefaultControlFactory.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Probes
{
namespace QUI = QuellinEngine::UI;
using QuellinEngine::GameObject;
using QuellinEngine::RectTransform;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;

void UiFactoryProbe::Start()
{
    using Factory = QUI::DefaultControlFactory;
    using Build = scriptrt::Ref<GameObject> (*)(Factory::Resources);
    const Build builds[] = {Factory::BuildPanel,     Factory::BuildButton,    Factory::BuildText,
                            Factory::BuildImage,     Factory::BuildRawImage,  Factory::BuildSlider,
                            Factory::BuildScrollbar, Factory::BuildToggle,    Factory::BuildInputField,
                            Factory::BuildDropdown,  Factory::BuildScrollView};
    const int32_t count = int32_t(sizeof builds / sizeof builds[0]);
    const int32_t cols = columns > 0 ? columns : 4;
    const int32_t rows = (count + cols - 1) / cols;
    const QuellinEngine::Rect area = GetComponent<RectTransform>()->get_rect();
    const float cellWidth = area.get_width() / float(cols);
    const float cellHeight = area.get_height() / float(rows);
    for (int32_t i = 0; i < count; ++i)
    {
        scriptrt::Ref<GameObject> cell = Factory::NewChildElement(System::String::FromUTF8("Cell"), get_gameObject());
        scriptrt::Ref<RectTransform> cellRect = cell->GetComponent<RectTransform>();
        cellRect->set_anchorMin(Vector2(0, 1));
        cellRect->set_anchorMax(Vector2(0, 1));
        cellRect->set_anchoredPosition(
            Vector2((float(i % cols) + 0.5f) * cellWidth, -(float(i / cols) + 0.5f) * cellHeight));
        cellRect->set_sizeDelta(Vector2(cellWidth - 8, cellHeight - 8));

        scriptrt::Ref<GameObject> control = builds[i](Factory::Resources{});
        Factory::AttachToParent(control, cell);
        scriptrt::Ref<RectTransform> rect = control->GetComponent<RectTransform>();
        const QuellinEngine::Rect size = rect->get_rect();
        // A control that stretches over its cell has the cell's size already.
        const float scale = std::min({1.0f, (cellWidth - 8) / std::max(size.get_width(), 1.0f),
                                      (cellHeight - 8) / std::max(size.get_height(), 1.0f)});
        rect->set_localScale(Vector3(scale, scale, 1));
    }
}
} // namespace Probes

SCRIPT_REFLECT(Probes::UiFactoryProbe, "Probes", SCRIPT_FIELD(columns), SCRIPT_METHOD(Start));
