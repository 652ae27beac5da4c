#include "Game/Cameras/Effects/BeamLineChain.h"

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GL.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Array;

// ---- BeamLineChain ----

void BeamLineChain::Build()
{
    const int32_t count = chainPoints == nullptr || chainPoints->get_Length() < 2 ? 0 : chainPoints->get_Length() - 1;
    segments = Array<Ref<BeamLine>>::New(count);
    if (!QuellinEngine::Object::op_Implicit(segmentPrefab))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GameObject> copy = QuellinEngine::Object::Instantiate<GameObject>(segmentPrefab);
        Ref<QuellinEngine::Transform> t = copy->get_transform();
        t->SetParent(get_transform(), true);
        t->set_localPosition(Vector3{0, 0, 0});
        t->set_localRotation(QuellinEngine::Quaternion::get_identity());
        Ref<BeamLine> segment = copy->GetComponent<BeamLine>();
        (*segments)[i] = segment;
        if (segment == nullptr)
            continue;
        segment->set_StartPoint((*chainPoints)[i]);
        segment->set_EndPoint((*chainPoints)[i + 1]);
    }
}

void BeamLineChain::SetPoints(Ref<Array<Vector3>> points)
{
    chainPoints = points;
    if (points == nullptr || segments == nullptr)
        return;
    const int32_t covered =
        points->get_Length() - 1 < segments->get_Length() ? points->get_Length() - 1 : segments->get_Length();
    for (int32_t i = 0; i < covered; ++i)
        if (Ref<BeamLine> segment = (*segments)[i]; segment != nullptr)
            segment->UpdateLineVertices((*points)[i], (*points)[i + 1]);
}

Color BeamLineChain::get_Color()
{
    if (segments == nullptr || segments->get_Length() == 0 || (*segments)[0] == nullptr)
        return Color(0, 0, 0, 0);
    return (*segments)[0]->lineColor;
}

void BeamLineChain::set_Color(Color c)
{
    if (segments != nullptr)
        for (const Ref<BeamLine>& segment : *segments)
            if (segment != nullptr)
                segment->set_LineColor(c);
}

float BeamLineChain::get_Width()
{
    if (segments == nullptr || segments->get_Length() == 0 || (*segments)[0] == nullptr)
        return 0.0f;
    return (*segments)[0]->lineWidth;
}

void BeamLineChain::set_Width(float w)
{
    if (segments != nullptr)
        for (const Ref<BeamLine>& segment : *segments)
            if (segment != nullptr)
                segment->set_LineWidth(w);
}

// ---- ScreenOverlayQuad ----

Ref<System::String> ScreenOverlayQuad::OverlayShaderName()
{
    static const Ref<System::String> kept = System::String::FromUTF8("Game/ScreenOverlay");
    return kept;
}

void ScreenOverlayQuad::OnPostRender()
{
    using QuellinEngine::GL;
    if (!QuellinEngine::Object::op_Implicit(overlayMaterial))
    {
        Ref<QuellinEngine::Shader> shader = QuellinEngine::Shader::Find(OverlayShaderName());
        if (shader == nullptr)
        {
            if (!reportedMissingShader)
                QuellinEngine::Debug::LogError(System::String::FromUTF8("The screen overlay shader '" +
                                                                        OverlayShaderName()->ToUTF8() +
                                                                        "' is missing; no overlay is drawn"));
            reportedMissingShader = true;
            return;
        }
        overlayMaterial = QuellinEngine::Material::New(shader);
        // Hidden everywhere and never saved: made at run time, owned by this component.
        auto setHideFlags = SCRIPT_ICALL("QuellinEngine.Object::set_hideFlags(QuellinEngine.HideFlags)",
                                         void(QuellinEngine::Object*, int32_t));
        setHideFlags(overlayMaterial.get(), 61);
        setHideFlags(shader.get(), 61);
    }
    GL::PushMatrix();
    GL::LoadOrtho();
    for (int32_t pass = 0; pass < overlayMaterial->get_passCount(); ++pass)
    {
        overlayMaterial->SetPass(pass);
        GL::Begin(GL::QUADS);
        GL::Vertex3(0, 0, 0.1f);
        GL::Vertex3(1, 0, 0.1f);
        GL::Vertex3(1, 1, 0.1f);
        GL::Vertex3(0, 1, 0.1f);
        GL::End();
    }
    GL::PopMatrix();
}
} // namespace Game

SCRIPT_REFLECT(Game::BeamLineChain, "Game", SCRIPT_FIELD(segmentPrefab), SCRIPT_FIELD(chainPoints),
               SCRIPT_FIELD(segments), SCRIPT_METHOD(Start), SCRIPT_METHOD(Build), SCRIPT_METHOD(SetPoints),
               SCRIPT_PROPERTY(Color), SCRIPT_PROPERTY(Width));
SCRIPT_REFLECT(Game::ScreenOverlayQuad, "Game", SCRIPT_FIELD(overlayMaterial),
               SCRIPT_PRIVATE_FIELD(reportedMissingShader, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(OverlayShaderName),
               SCRIPT_METHOD(OnPostRender));
