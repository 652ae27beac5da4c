#include "Runtime/Scripting/Tests/RenderHookTestClasses.h"

#include <string>

#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"

namespace RenderHookTest
{
namespace
{
std::string NameOf(const Ref<QuellinEngine::RenderTexture>& texture)
{
    return texture == nullptr ? "null" : texture->get_name()->ToUTF8();
}
} // namespace

void Painter::Start()
{
    BehaviourTest::Record("Start");
}

void (*Painter::s_InRender)() = nullptr;

void Painter::OnRenderObject()
{
    BehaviourTest::Record("OnRenderObject");
    if (s_InRender != nullptr)
        s_InRender();
}

void Filter::Start()
{
    BehaviourTest::Record("Start");
}

void Filter::OnRenderImage(Ref<QuellinEngine::RenderTexture> source, Ref<QuellinEngine::RenderTexture> destination)
{
    BehaviourTest::Record("OnRenderImage:" + NameOf(source) + ":" + NameOf(destination));
}
} // namespace RenderHookTest

SCRIPT_REFLECT(RenderHookTest::Painter, "RenderHookTest", SCRIPT_METHOD(Start), SCRIPT_METHOD(OnRenderObject));
SCRIPT_REFLECT(RenderHookTest::Filter, "RenderHookTest", SCRIPT_METHOD(Start), SCRIPT_METHOD(OnRenderImage));
