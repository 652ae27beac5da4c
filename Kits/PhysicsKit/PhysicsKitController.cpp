// Character controllers: upright kinematic capsules moved by sweeps through their scene. A move is
// three passes, as characters expect: up (the user's upward part plus the step offset, when the
// character also moves sideways), sideways with sliding, then down (the user's downward part plus
// what the up pass climbed). The capsule keeps the contact offset between itself and what it
// touches, so the step offset is the height of a ledge it can climb.
#include "Kits/PhysicsKit/PhysicsKit.h"

#include <algorithm>
#include <cmath>

namespace physkit
{
namespace
{
const Quat kCapsuleUpright(0, 0, 0.70710677f, 0.70710677f); // the kit capsule's X axis onto Y
const int kSlideIterations = 4;

Vec3 Add(const Vec3& a, const Vec3& b)
{
    return Vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
Vec3 Mul(const Vec3& a, float s)
{
    return Vec3(a.x * s, a.y * s, a.z * s);
}
float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(const Vec3& a)
{
    return std::sqrt(Dot(a, a));
}

void Report(const char* text)
{
    if (Foundation* foundation = GetFoundation())
        foundation->report(kErrorInvalidParameter, __FILE__, __LINE__, "%s", text);
}
} // namespace

bool CapsuleControllerDesc::isValid() const
{
    return type <= kControllerCapsule && scaleCoeff >= 0 && volumeGrowth >= 1 && density >= 0 && slopeLimit >= 0 &&
           stepOffset >= 0 && contactOffset > 0 && material != nullptr && radius > 0 && height > 0 &&
           stepOffset <= height + 2 * radius && std::isfinite(radius) && std::isfinite(height) &&
           std::isfinite(stepOffset) && std::isfinite(contactOffset) && std::isfinite(slopeLimit) &&
           std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z);
}

// One move: wraps the caller's filter so the controller's own shape, initial overlaps it leaves
// and controllers the controller filter lets through never block.
struct ControllerMove : QueryFilterCallback
{
    Controller* self = nullptr;
    const ControllerFilters* filters = nullptr;
    Vec3 direction;
    uint32_t flags = 0;

    QueryHitType preFilter(const FilterData& data, const Shape* shape, const RigidActor* actor,
                           uint32_t& hitFlags) override
    {
        if (actor == self->m_Actor)
            return kQueryHitNone;
        if (filters->cctFilterCallback != nullptr)
            for (Controller* other : self->m_Manager->m_Controllers)
                if (other != self && other->m_Actor == actor && !filters->cctFilterCallback->filter(*self, *other))
                    return kQueryHitNone;
        if (filters->filterCallback != nullptr && (filters->filterFlags & kQueryPreFilter) != 0)
            return filters->filterCallback->preFilter(data, shape, actor, hitFlags);
        return kQueryHitBlock;
    }
    QueryHitType postFilter(const FilterData&, const QueryHit& hit) override
    {
        // Overlapping at the start while moving out of it does not stop the move.
        if (hit.distance <= 0 && Dot(hit.normal, direction) >= 0)
            return kQueryHitNone;
        return kQueryHitBlock;
    }

    Geometry CapsuleGeometry() const { return Geometry::Capsule(self->m_Radius, self->m_Height * 0.5f); }

    // Sweeps from centre along dir by length; on a block returns the distance travelled before the
    // contact offset and reports the hit.
    bool Sweep(const Vec3& centre, const Vec3& dir, float length, float& travelled, QueryHit& hit)
    {
        travelled = length;
        if (length <= 0)
            return false;
        direction = dir;
        QueryFilterData data(kQueryStatic | kQueryDynamic | kQueryPreFilter | kQueryPostFilter);
        data.flags &= (filters->filterFlags | kQueryPreFilter | kQueryPostFilter);
        if (filters->filterData != nullptr)
            data.data = *filters->filterData;
        QueryBuffer hits;
        const float offset = self->m_ContactOffset;
        if (!self->m_Manager->m_Scene->sweep(CapsuleGeometry(), Pose(centre, kCapsuleUpright), dir, length + offset,
                                             hits, data, this, kHitPosition | kHitNormal | kHitDistance | kHitMtd))
            return false;
        hit = hits.block;
        travelled = std::max(0.0f, std::min(length, hit.distance - offset));
        ReportHit(hit, dir, length);
        return true;
    }

    void ReportHit(const QueryHit& hit, const Vec3& dir, float length)
    {
        UserControllerHitReport* report = self->m_Report;
        if (report == nullptr)
            return;
        for (Controller* other : self->m_Manager->m_Controllers)
            if (other != self && other->m_Actor == hit.actor)
            {
                ControllersHit h;
                h.controller = self;
                h.other = other;
                h.worldPos = ExtendedVec3(hit.position.x, hit.position.y, hit.position.z);
                h.worldNormal = hit.normal;
                h.dir = dir;
                h.length = length;
                report->onControllerHit(h);
                return;
            }
        ControllerShapeHit h;
        h.controller = self;
        h.shape = hit.shape;
        h.actor = hit.actor;
        h.worldPos = ExtendedVec3(hit.position.x, hit.position.y, hit.position.z);
        h.worldNormal = hit.normal;
        h.dir = dir;
        h.length = length;
        h.triangleIndex = hit.faceIndex >= 0 ? static_cast<uint32_t>(hit.faceIndex) : 0xFFFFFFFFu;
        report->onShapeHit(h);
    }

    Vec3 Run(const Vec3& start, const Vec3& displacement, float minDistance)
    {
        Vec3 p = start;
        const Vec3 up(0, 1, 0);
        const float vertical = displacement.y;
        Vec3 side(displacement.x, 0, displacement.z);
        const bool moveSideways = Length(side) >= minDistance && Length(side) > 0;

        // Up: the user's rise plus the step offset while walking.
        const float lift = (vertical > 0 ? vertical : 0) + (moveSideways ? self->m_StepOffset : 0);
        float climbed = 0;
        if (lift > 0)
        {
            QueryHit hit;
            float travelled = 0;
            if (Sweep(p, up, lift, travelled, hit) && vertical > 0)
                flags |= kControllerCollisionUp;
            climbed = travelled;
            p = Add(p, Mul(up, travelled));
        }

        // Sideways, sliding along what blocks.
        Vec3 remaining = side;
        for (int i = 0; i < kSlideIterations && moveSideways; ++i)
        {
            const float length = Length(remaining);
            if (length < minDistance || length <= 1e-7f)
                break;
            const Vec3 dir = Mul(remaining, 1.0f / length);
            QueryHit hit;
            float travelled = 0;
            const bool blocked = Sweep(p, dir, length, travelled, hit);
            p = Add(p, Mul(dir, travelled));
            if (!blocked)
                break;
            flags |= kControllerCollisionSides;
            // Slide along the obstacle in the horizontal plane.
            Vec3 n(hit.normal.x, 0, hit.normal.z);
            const float nl = Length(n);
            remaining = Mul(dir, length - travelled);
            if (nl <= 1e-6f)
                break;
            n = Mul(n, 1.0f / nl);
            const float into = Dot(remaining, n);
            if (into < 0)
                remaining = Sub(remaining, Mul(n, into));
        }

        // Down: the user's fall plus what the up pass added for the step.
        const float userRise = vertical > 0 ? std::min(vertical, climbed) : 0;
        const float drop = (vertical < 0 ? -vertical : 0) + (climbed - userRise);
        if (drop > 0)
        {
            QueryHit hit;
            float travelled = 0;
            if (Sweep(p, Vec3(0, -1, 0), drop, travelled, hit))
            {
                flags |= kControllerCollisionDown;
                // Too steep to stand on: the step is not taken.
                if (hit.normal.y < self->m_SlopeLimit && climbed > userRise && vertical <= 0)
                {
                    flags |= kControllerCollisionSides;
                }
            }
            p = Add(p, Mul(Vec3(0, -1, 0), travelled));
        }
        return p;
    }
};

// ---- controller ---------------------------------------------------------------------------------

Controller::~Controller()
{
    if (m_Actor != nullptr)
        m_Actor->release();
}

void Controller::release()
{
    std::vector<Controller*>& list = m_Manager->m_Controllers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    delete this;
}

void Controller::UpdateShape()
{
    if (m_Shape != nullptr)
        m_Shape->setGeometry(Geometry::Capsule(m_Radius, m_Height * 0.5f));
}

bool Controller::setRadius(float radius)
{
    if (!std::isfinite(radius) || radius <= 0)
    {
        Report("Controller::setRadius: radius is not valid.");
        return false;
    }
    m_Radius = radius;
    UpdateShape();
    return true;
}

bool Controller::setHeight(float height)
{
    if (!std::isfinite(height) || height <= 0)
    {
        Report("Controller::setHeight: height is not valid.");
        return false;
    }
    m_Height = height;
    UpdateShape();
    return true;
}

bool Controller::setPosition(const ExtendedVec3& position)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    {
        Report("Controller::setPosition: position is not valid.");
        return false;
    }
    m_Position = position;
    m_Actor->setGlobalPose(Pose(Vec3(float(position.x), float(position.y), float(position.z)), kCapsuleUpright));
    return true;
}

uint32_t Controller::move(const Vec3& displacement, float minDistance, float elapsedTime,
                          const ControllerFilters& filters, const void*)
{
    if (!IsFinite(displacement) || !std::isfinite(minDistance) || !std::isfinite(elapsedTime))
    {
        Report("Controller::move: displacement is not valid.");
        return 0;
    }
    ControllerMove move;
    move.self = this;
    move.filters = &filters;
    const Vec3 start(float(m_Position.x), float(m_Position.y), float(m_Position.z));
    const Vec3 end = move.Run(start, displacement, std::max(0.0f, minDistance));
    m_Position = ExtendedVec3(end.x, end.y, end.z);
    const Pose pose(end, kCapsuleUpright);
    m_Actor->setGlobalPose(pose);
    if (m_Actor->getScene() != nullptr)
        m_Actor->setKinematicTarget(pose);
    return move.flags;
}

// ---- manager ------------------------------------------------------------------------------------

ControllerManager* CreateControllerManager(Scene& scene)
{
    ControllerManager* manager = new ControllerManager;
    manager->m_Scene = &scene;
    manager->m_Physics = &scene.getPhysics();
    return manager;
}

void ControllerManager::release()
{
    while (!m_Controllers.empty())
        m_Controllers.back()->release();
    delete this;
}

Controller* ControllerManager::createController(const CapsuleControllerDesc& desc)
{
    if (!desc.isValid())
    {
        Report("ControllerManager::createController: the descriptor is not valid.");
        return nullptr;
    }
    const Vec3 centre(float(desc.position.x), float(desc.position.y), float(desc.position.z));
    RigidDynamic* actor = m_Physics->createRigidDynamic(Pose(centre, kCapsuleUpright));
    if (actor == nullptr)
        return nullptr;
    actor->setRigidBodyFlag(kRigidBodyKinematic, true);
    Material* material = desc.material;
    Shape* shape = actor->createShape(Geometry::Capsule(desc.radius, desc.height * 0.5f), &material, 1);
    if (shape == nullptr)
    {
        actor->release();
        return nullptr;
    }
    shape->setContactOffset(desc.contactOffset);
    Controller* controller = new Controller;
    controller->m_Manager = this;
    controller->m_Actor = actor;
    controller->m_Shape = shape;
    controller->m_Position = desc.position;
    controller->m_Radius = desc.radius;
    controller->m_Height = desc.height;
    controller->m_ContactOffset = desc.contactOffset;
    controller->m_StepOffset = desc.stepOffset;
    controller->m_SlopeLimit = desc.slopeLimit;
    controller->m_Report = desc.reportCallback;
    controller->m_UserData = desc.userData;
    m_Scene->addActor(*actor);
    m_Controllers.push_back(controller);
    return controller;
}

} // namespace physkit
