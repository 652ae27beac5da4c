#pragma once
// UiFactoryProbe: a render-scene probe that builds every control of DefaultControlFactory, with no
// sprites, when it starts: each in a cell of a grid of `columns` columns over its object's rect
// (filled row by row from the top left), scaled down to fit its cell.
//
//     Scene source: {"script": "Probes.UiFactoryProbe", "fields": {"columns": 4}}   on a rect under a canvas
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"

namespace Probes
{
class UiFactoryProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(UiFactoryProbe, QuellinEngine::CodeBehaviour);

public:
    void Start();

    int32_t columns;
};
} // namespace Probes
