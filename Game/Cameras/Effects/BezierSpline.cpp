#include "Game/Cameras/Effects/BezierSpline.h"

#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/LayerMask.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/TrailRenderer.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Material;
using QuellinEngine::Mathf;
using QuellinEngine::Vector3;

// ---- BezierCurve ----

Vector3 BezierCurve::GetPoint(Vector3 p0, Vector3 p1, Vector3 p2, float t)
{
    t = Mathf::Clamp01(t);
    const float u = 1.0f - t;
    return p0 * (u * u) + p1 * (2.0f * u * t) + p2 * (t * t);
}

Vector3 BezierCurve::GetFirstDerivative(Vector3 p0, Vector3 p1, Vector3 p2, float t)
{
    return (p1 - p0) * (2.0f * (1.0f - t)) + (p2 - p1) * (2.0f * t);
}

Vector3 BezierCurve::GetPoint(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t)
{
    t = Mathf::Clamp01(t);
    const float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

Vector3 BezierCurve::GetFirstDerivative(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t)
{
    t = Mathf::Clamp01(t);
    const float u = 1.0f - t;
    return (p1 - p0) * (3.0f * u * u) + (p2 - p1) * (6.0f * u * t) + (p3 - p2) * (3.0f * t * t);
}

// ---- BezierSpline ----

Ref<System::String> BezierSpline::MarkerLayerName()
{
    static const Ref<System::String> kept = System::String::FromUTF8("Ignore Raycast");
    return kept;
}

void BezierSpline::CreateMarkers(int32_t count, Ref<GameObject> prefab, float size)
{
    if (count < 0)
        count = 0;
    markerCount = count;
    markers = scriptrt::Array<Ref<GameObject>>::New(count);
    const int32_t layer = QuellinEngine::LayerMask::NameToLayer(MarkerLayerName());
    for (int32_t i = 0; i < count; ++i)
    {
        usesMarkerPrefab = true;
        Ref<GameObject> marker = QuellinEngine::Object::op_Implicit(prefab)
                                     ? QuellinEngine::Object::Instantiate<GameObject>(prefab)
                                     : CreateDefaultMarker();
        (*markers)[i] = marker;
        Ref<QuellinEngine::Transform> t = marker->get_transform();
        t->SetParent(get_transform(), true);
        if (layer >= 0)
            marker->set_layer(layer);
        const float s = size * 0.125f;
        t->set_localScale(Vector3{s, s, s});
    }
}

Ref<GameObject> BezierSpline::CreateDefaultMarker()
{
    usesMarkerPrefab = false;
    // A sphere without a collider (never made, so none to remove) that neither casts nor receives shadows.
    Ref<GameObject> sphere = GameObject::New(System::String::FromUTF8("Sphere"));
    sphere->AddComponent<QuellinEngine::MeshFilter>()->set_sharedMesh(
        QuellinEngine::Resources::GetBuiltinResource<QuellinEngine::Mesh>(System::String::FromUTF8("New-Sphere.fbx")));
    Ref<QuellinEngine::MeshRenderer> renderer = sphere->AddComponent<QuellinEngine::MeshRenderer>();
    renderer->set_shadowCastingMode(QuellinEngine::Rendering::ShadowCastingMode::Off);
    renderer->set_receiveShadows(false);
    return sphere;
}

void BezierSpline::SetCurve(Ref<scriptrt::Array<Vector3>> points, Ref<Material> material)
{
    controlPoints = points;
    jointModes = scriptrt::Array<BezierControlPointMode>::New(2);
    LayoutMarkers(material);
}

bool BezierSpline::HasCurve()
{
    return controlPoints != nullptr && controlPoints->get_Length() >= 4;
}

void BezierSpline::ReportIncomplete()
{
    if (reportedIncomplete)
        return;
    reportedIncomplete = true;
    QuellinEngine::Debug::LogError(
        System::String::FromUTF8("BezierSpline '" + get_gameObject()->get_name()->ToUTF8() +
                                 "' needs its markers and at least one curve (four control points) to place markers"));
}

void BezierSpline::LayoutMarkers(Ref<Material> material)
{
    if (markers == nullptr || !HasCurve())
    {
        ReportIncomplete();
        return;
    }
    const int32_t count = markerCount < markers->get_Length() ? markerCount : markers->get_Length();
    const float step = (loop || markerCount == 1) ? 1.0f / float(markerCount) : 1.0f / float(markerCount - 1);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GameObject> marker = (*markers)[i];
        if (!QuellinEngine::Object::op_Implicit(marker))
            continue;
        if (usesMarkerPrefab && (i == 0 || i == markerCount - 1))
        {
            marker->SetActive(false);
            continue;
        }
        ApplyMaterial(marker, material);
        ApplyTrailMaterial(marker, material);
        Ref<QuellinEngine::Transform> t = marker->get_transform();
        const Vector3 position = GetPoint(step * float(i));
        t->set_position(position);
        const Vector3 d = (GetPoint(step * float(i + 1)) - position).get_normalized();
        if (!(d == Vector3{0, 0, 0}))
            t->set_rotation(QuellinEngine::Quaternion::LookRotation(d, Vector3{0, 1, 0}));
    }
}

void BezierSpline::SetVisible(bool visible)
{
    get_gameObject()->SetActive(visible);
}

void BezierSpline::set_Loop(bool value)
{
    loop = value;
    if (!value || !HasCurve() || jointModes == nullptr || jointModes->get_Length() == 0)
        return;
    (*jointModes)[jointModes->get_Length() - 1] = (*jointModes)[0];
    SetControlPoint(0, (*controlPoints)[0]);
}

Vector3 BezierSpline::GetControlPoint(int32_t index)
{
    return (*controlPoints)[index];
}

void BezierSpline::SetControlPoint(int32_t index, Vector3 point)
{
    scriptrt::Array<Vector3>& p = *controlPoints;
    const int32_t length = p.get_Length();
    if (index % 3 == 0)
    {
        const Vector3 delta = point - p[index];
        if (loop && length >= 4)
        {
            if (index == 0)
            {
                p[1] = p[1] + delta;
                p[length - 2] = p[length - 2] + delta;
                p[length - 1] = point;
            }
            else if (index == length - 1)
            {
                p[0] = point;
                p[1] = p[1] + delta;
                p[index - 1] = p[index - 1] + delta;
            }
            else
            {
                p[index - 1] = p[index - 1] + delta;
                p[index + 1] = p[index + 1] + delta;
            }
        }
        else
        {
            if (index > 0)
                p[index - 1] = p[index - 1] + delta;
            if (index + 1 < length)
                p[index + 1] = p[index + 1] + delta;
        }
    }
    p[index] = point;
    EnforceMode(index);
}

void BezierSpline::EnforceMode(int32_t index)
{
    if (jointModes == nullptr || controlPoints == nullptr)
        return;
    const int32_t joint = (index + 1) / 3;
    if (joint >= jointModes->get_Length())
        return;
    const BezierControlPointMode mode = (*jointModes)[joint];
    if (mode == BezierControlPointMode::Free || (!loop && (joint == 0 || joint == jointModes->get_Length() - 1)))
        return;
    scriptrt::Array<Vector3>& p = *controlPoints;
    const int32_t length = p.get_Length();
    const int32_t middle = joint * 3;
    if (middle >= length)
        return;
    int32_t fixed, enforced;
    if (index <= middle)
    {
        fixed = middle - 1 < 0 ? length - 2 : middle - 1;
        enforced = middle + 1 >= length ? 1 : middle + 1;
    }
    else
    {
        fixed = middle + 1 >= length ? 1 : middle + 1;
        enforced = middle - 1 < 0 ? length - 2 : middle - 1;
    }
    Vector3 tangent = p[middle] - p[fixed];
    if (mode == BezierControlPointMode::Aligned)
        tangent = tangent.get_normalized() * Vector3::Distance(p[middle], p[enforced]);
    p[enforced] = p[middle] + tangent;
}

Vector3 BezierSpline::GetPoint(float t)
{
    if (!HasCurve())
    {
        ReportIncomplete();
        return get_transform()->get_position();
    }
    scriptrt::Array<Vector3>& p = *controlPoints;
    int32_t i;
    if (t >= 1.0f)
    {
        t = 1.0f;
        i = p.get_Length() - 4;
    }
    else
    {
        t = Mathf::Clamp01(t) * float(get_CurveCount());
        const int32_t curve = int32_t(t);
        t -= float(curve);
        i = curve * 3;
    }
    return get_transform()->TransformPoint(BezierCurve::GetPoint(p[i], p[i + 1], p[i + 2], p[i + 3], t));
}

void BezierSpline::ApplyMaterial(Ref<GameObject> marker, Ref<Material> material)
{
    if (!QuellinEngine::Object::op_Implicit(marker))
        return;
    if (Ref<QuellinEngine::MeshRenderer> own = marker->GetComponent<QuellinEngine::MeshRenderer>(); own != nullptr)
        own->set_material(material);
    for (const Ref<QuellinEngine::MeshRenderer>& r : *marker->GetComponentsInChildren<QuellinEngine::MeshRenderer>())
        r->set_material(material);
}

void BezierSpline::ApplyTrailMaterial(Ref<GameObject> marker, Ref<Material> material)
{
    if (!QuellinEngine::Object::op_Implicit(marker))
        return;
    if (Ref<QuellinEngine::TrailRenderer> own = marker->GetComponent<QuellinEngine::TrailRenderer>(); own != nullptr)
        own->set_material(material);
    for (const Ref<QuellinEngine::TrailRenderer>& r : *marker->GetComponentsInChildren<QuellinEngine::TrailRenderer>())
        r->set_material(material);
}
} // namespace Game

SCRIPT_REFLECT(Game::BezierCurve, "Game");
SCRIPT_REFLECT(Game::BezierSpline, "Game", SCRIPT_FIELD(controlPoints), SCRIPT_FIELD(markers), SCRIPT_FIELD(jointModes),
               SCRIPT_FIELD(loop), SCRIPT_FIELD(markerCount), SCRIPT_FIELD(usesMarkerPrefab),
               SCRIPT_METHOD(CreateMarkers), SCRIPT_METHOD(CreateDefaultMarker), SCRIPT_METHOD(SetCurve),
               SCRIPT_METHOD(LayoutMarkers), SCRIPT_METHOD(SetVisible), SCRIPT_METHOD(SetControlPoint),
               SCRIPT_METHOD(GetControlPoint), SCRIPT_METHOD(GetPoint), SCRIPT_METHOD(ApplyMaterial),
               SCRIPT_METHOD(ApplyTrailMaterial));
