#pragma once
// MenuLanguageProbe: a render-scene probe that starts the menus in a language chosen by an earlier
// run: it stores `language` (a system language, German 15) under the preference the options store
// it in, restores it as the menus do when they wake, instantiates the menu canvas `canvasPrefab`
// (its navigator opens the home screen) and at frame `screenFrames[i]` shows the screen of code
// `screens[i]` through the navigator (2 the options, 14 the achievements).
//
//     Scene source: {"script": "Probes.MenuLanguageProbe",
//                    "fields": {"canvasPrefab": "@prefab:menus/MenuCanvas", "language": 15,
//                               "screens": [2, 14], "screenFrames": [20, 40]}}
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Array.h"

namespace Probes
{
class MenuLanguageProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MenuLanguageProbe, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<QuellinEngine::GameObject> canvasPrefab;
    int32_t language;
    scriptrt::Ref<scriptrt::Array<int32_t>> screens;
    scriptrt::Ref<scriptrt::Array<int32_t>> screenFrames;

    void Start();
    void Update();

private:
    int32_t frames;
};
} // namespace Probes
