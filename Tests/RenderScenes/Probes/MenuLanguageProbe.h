#pragma once
// MenuLanguageProbe: a render-scene probe that starts the menus in a language chosen by an earlier
// run: it stores `language` (a system language, German 15) under the preference the options store
// it in, restores it as the menus do when they wake, instantiates the menu canvas `canvasPrefab`
// (its navigator opens the home screen) and, from frame `optionsFrame` on (0: never), shows the
// options screen (screen 2) the home screen's Options button opens.
//
//     Scene source: {"script": "Probes.MenuLanguageProbe",
//                    "fields": {"canvasPrefab": "@prefab:menus/MenuCanvas", "language": 15, "optionsFrame": 20}}
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"

namespace Probes
{
class MenuLanguageProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MenuLanguageProbe, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<QuellinEngine::GameObject> canvasPrefab;
    int32_t language;
    int32_t optionsFrame;

    void Start();
    void Update();

private:
    int32_t frames;
};
} // namespace Probes
