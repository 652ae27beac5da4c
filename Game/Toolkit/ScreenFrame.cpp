#include "Game/Toolkit/ScreenFrame.h"

#include "ScriptAPI/GL.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Shader.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void ScreenFrame::ctor()
{
    inset = kDefaultInset;
    color = QuellinEngine::Color(1, 1, 0, 1);
}

void ScreenFrame::OnPostRender()
{
    using QuellinEngine::GL;
    if (lineMaterial == nullptr)
    {
        scriptrt::Ref<QuellinEngine::Shader> shader = QuellinEngine::Shader::Find("Hidden/Internal-Colored"_s);
        if (shader == nullptr)
            return;
        lineMaterial = QuellinEngine::Material::New(shader);
        lineMaterial->SetFloat("_ZTest"_s, 8.0f); // always
        lineMaterial->SetFloat("_ZWrite"_s, 0.0f);
    }
    if (!lineMaterial->SetPass(0))
        return;
    const float lo = inset;
    const float hi = 1.0f - inset;
    const float corners[4][2] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    GL::PushMatrix();
    GL::LoadOrtho();
    GL::Begin(GL::LINES);
    GL::Color(color);
    for (int i = 0; i < 4; ++i)
    {
        GL::Vertex3(corners[i][0], corners[i][1], 0);
        GL::Vertex3(corners[(i + 1) % 4][0], corners[(i + 1) % 4][1], 0);
    }
    GL::Vertex3(lo, lo, 0);
    GL::Vertex3(hi, hi, 0);
    GL::Vertex3(hi, lo, 0);
    GL::Vertex3(lo, hi, 0);
    GL::End();
    GL::PopMatrix();
}
} // namespace Game

SCRIPT_REFLECT(Game::ScreenFrame, "Game", SCRIPT_FIELD(inset), SCRIPT_FIELD(color), SCRIPT_FIELD(lineMaterial),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(OnPostRender));
