#pragma once
// Script classes of the render-hook tests (namespace "RenderHookTest"): a script that draws in
// OnRenderObject and one that filters its camera's image in OnRenderImage. Both record to the
// behaviour tests' shared trace.
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/RenderTexture.h"

namespace RenderHookTest
{
using scriptrt::Ref;

class Painter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Painter, QuellinEngine::CodeBehaviour);

public:
    void Start();
    void OnRenderObject();

    // Native code run from OnRenderObject (disables, destroys ...).
    static void (*s_InRender)();
};

class Filter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Filter, QuellinEngine::CodeBehaviour);

public:
    void Start();
    // Records "OnRenderImage:<source>:<destination>" with each texture's name, or "null".
    void OnRenderImage(Ref<QuellinEngine::RenderTexture> source, Ref<QuellinEngine::RenderTexture> destination);
};
} // namespace RenderHookTest
