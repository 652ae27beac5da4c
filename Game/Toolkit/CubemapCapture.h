#pragma once
// CubemapCapture: renders the scene around its game object into a cubemap once a frame, with the
// (disabled) camera beside it, so that a reflective object at the same place shows its
// surroundings. The cubemap is a readable Cubemap asset or a cube render texture.
//
//     Scene source: {"class": "Camera", "m_Enabled": 0},
//                   {"script": "Game.CubemapCapture", "fields": {"cubemap": "@asset:art/Sky", "faceMask": 63}}
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Texture.h"

namespace Game
{
class CubemapCapture : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CubemapCapture, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kAllFaces = 63;
    scriptrt::Ref<QuellinEngine::Texture> cubemap;
    int32_t faceMask;
    void ctor();
    void Update();
};
} // namespace Game
