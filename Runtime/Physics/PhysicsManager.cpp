#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysXRaycast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

namespace
{
const int kFixedUpdateSlot = 38;
const int kInterpolationSlot = 42;
physkit::Material* s_BaseMaterial = nullptr;
PhysicsFixedDeltaTimeFunction* s_FixedDeltaTime = nullptr;

Vector3f FromKit(const physkit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf FromKit(const physkit::Quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

void SendTo(GameObject* gameObject, const MessageIdentifier& message, void* argument)
{
    if (gameObject == nullptr)
        return;
    MessageData data;
    data.data = reinterpret_cast<intptr_t>(argument);
    data.type = message.parameterType;
    gameObject->SendMessageAny(message, data);
}
} // namespace

const char* const PhysicsManager::kTooDeepHierarchyText =
    "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange";

IMPLEMENT_OBJECT_CLASS_FULL(PhysicsManager, 55, "", false, &PhysicsManager::InitializePhysics, nullptr,
                            &PhysicsManager::CleanupPhysics)
IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetGlobalManager(ManagerContext::kPhysicsManager));
}

void SetPhysicsFixedDeltaTimeFunction(PhysicsFixedDeltaTimeFunction* function)
{
    s_FixedDeltaTime = function;
}

PhysicsManager::PhysicsManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Gravity(0, -9.81f, 0)
    , m_BounceThreshold(2)
    , m_SleepThreshold(0.005f)
    , m_DefaultContactOffset(0.01f)
    , m_DefaultSolverIterations(6)
    , m_DefaultSolverVelocityIterations(1)
    , m_QueriesHitBackfaces(false)
    , m_QueriesHitTriggers(true)
    , m_EnableAdaptiveForce(false)
    , m_EnablePCM(true)
{
    std::fill(std::begin(m_LayerCollisionMatrix), std::end(m_LayerCollisionMatrix), 0xFFFFFFFFu);
    dynamic_array<const RTTI*> colliders;
    TypeManager::Get().FindAllDerivedClasses(TypeOf<Collider>(), colliders, true);
    for (const RTTI* type : colliders)
        m_ColliderClassIndices.push_back(type->runtimeTypeIndex);
    if (GetPhysicsGlobals().scene != nullptr)
    {
        UpdateDefaultMaterial();
        GetPhysicsGlobals().scene->setSimulationEventCallback(this);
    }
}

PhysicsManager::~PhysicsManager()
{
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    if (scene != nullptr && scene->getSimulationEventCallback() == this)
        scene->setSimulationEventCallback(nullptr);
}

void PhysicsManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    if (GetPhysicsGlobals().physics == nullptr)
        return;
    m_Gravity = Vector3f(0, -9.81f, 0);
    m_BounceThreshold = 2;
    for (uint32_t& row : m_LayerCollisionMatrix)
        row = 0xFFFFFFFFu;
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
    ClearTriggerMaps();
}

void PhysicsManager::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if (physkit::Scene* scene = GetPhysicsGlobals().scene)
    {
        scene->setGravity(physkit::Vec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
        scene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    UpdateDefaultMaterial();
}

void PhysicsManager::CleanupBeforeDestroy()
{
    for (InterpolationNode* node : m_Interpolation)
        delete node;
    m_Interpolation.clear();
    for (std::vector<Rigidbody*>& bucket : m_Buckets)
    {
        for (Rigidbody* body : bucket)
            body->SetBucketIndex(-1);
        bucket.clear();
    }
    for (DeferredColliderMessage* node : m_DeferredMessages)
        node->linked = false;
    m_DeferredMessages.clear();
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    if (scene != nullptr && scene->getSimulationEventCallback() == this)
        scene->setSimulationEventCallback(nullptr);
    Super::CleanupBeforeDestroy();
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (physkit::Scene* scene = GetPhysicsGlobals().scene)
        scene->setGravity(physkit::Vec3(gravity.x, gravity.y, gravity.z));
}

void PhysicsManager::SetDefaultMaterial(PhysicMaterial* material)
{
    m_DefaultMaterial = PPtr<PhysicMaterial>(material);
    UpdateDefaultMaterial();
}

void PhysicsManager::UpdateDefaultMaterial()
{
    m_ResolvedDefaultMaterial = m_DefaultMaterial;
    physkit::Material* first = GetKitFirstMaterial();
    if (first == nullptr)
        return;
    if (m_ResolvedDefaultMaterial != nullptr)
        m_ResolvedDefaultMaterial->ApplyToKitMaterial(first);
    else
    {
        first->setStaticFriction(0.6f);
        first->setDynamicFriction(0.6f);
        first->setRestitution(0);
    }
}

physkit::Material* PhysicsManager::GetKitFirstMaterial()
{
    physkit::Physics* physics = GetPhysicsGlobals().physics;
    if (physics == nullptr || physics->getNbMaterials() == 0)
        return nullptr;
    physkit::Material* first = nullptr;
    physics->getMaterials(&first, 1);
    return first;
}

void PhysicsManager::SetDefaultContactOffset(float value)
{
    if (GetPhysicsGlobals().physics == nullptr)
        return;
    if (!(value > 0))
    {
        LogErrorMessage("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = value;
}

bool PhysicsManager::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "layer numbers must be between 0 and %d", kLayerCount - 1);
        LogErrorMessage(text);
        return false;
    }
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

void PhysicsManager::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "layer numbers must be between 0 and %d", kLayerCount - 1);
        LogErrorMessage(text);
        return;
    }
    if (ignore)
    {
        m_LayerCollisionMatrix[layerA] &= ~(1u << layerB);
        m_LayerCollisionMatrix[layerB] &= ~(1u << layerA);
    }
    else
    {
        m_LayerCollisionMatrix[layerA] |= 1u << layerB;
        m_LayerCollisionMatrix[layerB] |= 1u << layerA;
    }
}

bool PhysicsManager::IsPairIgnored(const physkit::FilterData& a, const physkit::FilterData& b) const
{
    Collider* ca =
        reinterpret_cast<Collider*>(static_cast<uintptr_t>(a.word1) | (static_cast<uintptr_t>(a.word3) << 32));
    Collider* cb =
        reinterpret_cast<Collider*>(static_cast<uintptr_t>(b.word1) | (static_cast<uintptr_t>(b.word3) << 32));
    if (ca == nullptr || cb == nullptr)
        return false;
    return ca->IsIgnoringCollisionWith(cb);
}

uint32_t PhysicsFilterWithLookups(const physkit::FilterData& data0, const physkit::FilterData& data1,
                                  uint32_t attributes)
{
    if ((data0.word2 | data1.word2) & 16u)
        return physkit::kFilterSuppress;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        const uint32_t layerA = data0.word0 & 0xFFu, layerB = data1.word0 & 0xFFu;
        const bool ignored = (layerA < 32 && layerB < 32) ? !manager->LayersCollide(layerA, layerB)
                                                          : manager->GetIgnoreLayerCollision(int(layerA), int(layerB));
        if (ignored || ((data0.word1 | data0.word3) != 0 && (data1.word1 | data1.word3) != 0 &&
                        manager->IsPairIgnored(data0, data1)))
            return physkit::kFilterSuppress;
    }
    const bool trigger = (attributes & physkit::kFilterAttrTrigger) != 0;
    uint32_t flags = (((data0.word0 | data1.word0) >> 8) & 0xFFFFu) | (trigger ? 0x414u : 0x401u);
    const uint32_t w2A = data0.word2, w2B = data1.word2;
    if (((w2A & (w2B >> 2)) | (w2B & (w2A >> 2))) & 0x3FF3u)
        flags |= 0x801u;
    return (flags << 16) | physkit::kFilterKeep;
}

// ---- kit objects --------------------------------------------------------------------------------

void PhysicsManager::InitializePhysics()
{
    RegisterAllowNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterAllowNameConversion("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterAllowNameConversion("PhysicsManager", "m_SolverVelocityIterationCount",
                                "m_DefaultSolverVelocityIterations");
    RegisterAllowNameConversion("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");
    SetRaycastInterface(&GetPhysXRaycast());

    PhysicsGlobals& globals = GetPhysicsGlobals();
    if (globals.foundation == nullptr)
    {
        globals.foundation = physkit::CreateFoundation(physkit::kVersion, globals.allocator, globals.errorStream);
        if (globals.foundation == nullptr)
        {
            LogErrorMessage("Couldn't load physics");
            return;
        }
        globals.foundation->setErrorLevel(physkit::kErrorMaskAll &
                                          ~(physkit::kErrorDebugWarning | physkit::kErrorPerfWarning));
    }
    if (globals.physics == nullptr)
    {
        globals.physics = physkit::CreatePhysics(physkit::kVersion, *globals.foundation, physkit::ToleranceScale());
        if (globals.physics == nullptr)
        {
            LogErrorMessage("Couldn't load physics");
            return;
        }
        globals.physics->registerHeightFields();
    }
    if (globals.cooking == nullptr)
    {
        physkit::CookingParams params(globals.physics->getTolerancesScale());
        params.targetPlatform = 3;
        globals.cooking = physkit::CreateCooking(physkit::kVersion, *globals.foundation, params);
    }
    CreatePhysicsScene(false, true);
    PlayerLoopCallbacks[kFixedUpdateSlot] = &PhysicsManager::FixedUpdate;
    PlayerLoopCallbacks[kInterpolationSlot] = &PhysicsManager::UpdateInterpolation;
}

void PhysicsManager::CleanupPhysics()
{
    if (GetRaycastInterface() == &GetPhysXRaycast())
        SetRaycastInterface(nullptr);
    PlayerLoopCallbacks[kFixedUpdateSlot] = nullptr;
    PlayerLoopCallbacks[kInterpolationSlot] = nullptr;
    PhysicsGlobals& globals = GetPhysicsGlobals();
    if (globals.physics == nullptr)
        return;
    dynamic_array<Object*> materials;
    FindObjectsOfType(TypeOf<PhysicMaterial>(), materials, false);
    for (Object* material : materials)
        static_cast<PhysicMaterial*>(material)->ReleaseKitMaterial();
    dynamic_array<Object*> joints;
    FindObjectsOfType(TypeOf<Joint>(), joints, false);
    for (Object* joint : joints)
        static_cast<Joint*>(joint)->ReleaseKitObjects();
    ReleasePhysicsScene();
    if (globals.cooking != nullptr)
        globals.cooking->release();
    globals.cooking = nullptr;
    if (s_BaseMaterial != nullptr)
        s_BaseMaterial->release();
    s_BaseMaterial = nullptr;
    globals.physics->release();
    globals.physics = nullptr;
    ++globals.physicsGeneration;
    globals.foundation->release();
    globals.foundation = nullptr;
}

void PhysicsManager::CreatePhysicsScene(bool enableAdaptiveForce, bool enablePCM)
{
    PhysicsGlobals& globals = GetPhysicsGlobals();
    if (globals.physics == nullptr)
        return;
    physkit::SceneDesc desc(globals.physics->getTolerancesScale());
    desc.gravity = physkit::Vec3(0, -9.81f, 0);
    desc.filterShader = &PhysicsFilterShader;
    desc.cpuDispatcher = &globals.dispatcher;
    desc.flags = physkit::kSceneEnableCcd | (enableAdaptiveForce ? physkit::kSceneAdaptiveForce : 0) |
                 (enablePCM ? physkit::kSceneEnablePcm : 0);
    desc.wakeCounterResetValue = 20 * 0.02f;
    globals.scene = globals.physics->createScene(desc);
    // Every scene gets a controller manager of its own.
    if (globals.scene != nullptr)
        globals.controllerManager = physkit::CreateControllerManager(*globals.scene);
    ConnectVisualDebugger();
    if (globals.scene != nullptr)
        globals.scene->setGravity(physkit::Vec3(0, -9.81f, 0));
    if (s_BaseMaterial == nullptr)
        s_BaseMaterial = globals.physics->createMaterial(1, 1, 0.01f);
    else
    {
        s_BaseMaterial->setStaticFriction(1);
        s_BaseMaterial->setDynamicFriction(1);
        s_BaseMaterial->setRestitution(0.01f);
    }
}

void PhysicsManager::ReleasePhysicsScene()
{
    PhysicsGlobals& globals = GetPhysicsGlobals();
    if (globals.controllerManager != nullptr)
    {
        // Controllers go with their manager: their components let go of them first.
        while (globals.controllerManager->getNbControllers() > 0)
        {
            physkit::Controller* controller = globals.controllerManager->getController(0);
            CharacterController* owner = static_cast<CharacterController*>(controller->getUserData());
            if (owner != nullptr && owner->GetKitController() == controller)
                owner->Cleanup();
            else
                controller->release();
        }
        globals.controllerManager->release();
    }
    globals.controllerManager = nullptr;
    if (globals.scene != nullptr)
        globals.scene->release();
    globals.scene = nullptr;
}

void PhysicsManager::RecreateSceneIfEmpty()
{
    PhysicsGlobals& globals = GetPhysicsGlobals();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (globals.scene == nullptr || manager == nullptr)
        return;
    manager->ClearTriggerMaps();
    globals.scene->fetchResults(true);
    if (globals.scene->getNbActors() != 0)
        return;
    dynamic_array<Object*> materials;
    FindObjectsOfType(TypeOf<PhysicMaterial>(), materials, false);
    for (Object* material : materials)
        static_cast<PhysicMaterial*>(material)->ReleaseKitMaterial();
    globals.scene->setSimulationEventCallback(nullptr);
    ReleasePhysicsScene();
    CreatePhysicsScene(manager->m_EnableAdaptiveForce, manager->m_EnablePCM);
    if (globals.scene != nullptr)
        globals.scene->setSimulationEventCallback(manager);
    for (Object* material : materials)
        material->AwakeAfterLoad(kAwakeFromLoadDefault);
    manager->AwakeAfterLoad(kAwakeFromLoadDefault);
}

void PhysicsManager::ResetSceneState()
{
    ClearTriggerMaps();
    m_TriggerEvents.clear();
    m_Collisions.clear();
    m_BrokenJoints.clear();
}

// ---- fixed step ---------------------------------------------------------------------------------

void PhysicsManager::FixedUpdate()
{
    if (!IsWorldPlayingThisFrame())
        return;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->FixedStep(s_FixedDeltaTime != nullptr ? s_FixedDeltaTime() : 0.02f);
}

void PhysicsManager::UpdateInterpolation()
{
    if (!IsWorldPlayingThisFrame())
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    const GameClock& clock = GetGameClock();
    manager->Interpolate(clock.GetCurTime() - clock.GetFixedTime(),
                         s_FixedDeltaTime != nullptr ? s_FixedDeltaTime() : 0.02f);
}

void PhysicsManager::LinkDeferredMessage(DeferredColliderMessage& node)
{
    UnlinkDeferredMessage(node);
    m_DeferredMessages.push_back(&node);
    node.linked = true;
}

void PhysicsManager::UnlinkDeferredMessage(DeferredColliderMessage& node)
{
    if (!node.linked)
        return;
    m_DeferredMessages.erase(std::remove(m_DeferredMessages.begin(), m_DeferredMessages.end(), &node),
                             m_DeferredMessages.end());
    node.linked = false;
}

void PhysicsManager::LogDeferredMessages()
{
    std::vector<DeferredColliderMessage*> pending;
    pending.swap(m_DeferredMessages);
    for (DeferredColliderMessage* node : pending)
    {
        node->linked = false;
        std::string text = node->text;
        text += " ";
        text += node->collider->GetHierarchyPathText();
        const int32_t id = node->collider->GetInstanceID();
        if (!m_LoggedOnce.insert(std::make_tuple(text, node->warning, id)).second)
            continue;
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, node->warning ? kLogModeWarning : kLogModeError, id);
    }
}

void PhysicsManager::SetTransformMessagesEnabled(bool enabled, bool includeRigidbody)
{
    MessageHandler& handler = GetMessageHandler();
    const int32_t message = kOnTransformChanged.messageID;
    for (uint32_t index : m_ColliderClassIndices)
        handler.SetMessageCallbackEnabled(index, message, enabled);
    if (includeRigidbody)
        handler.SetMessageCallbackEnabled(TypeOf<Rigidbody>()->runtimeTypeIndex, message, enabled);
    m_TransformMessagesEnabled = enabled;
}

void PhysicsManager::FixedStep(float dt)
{
    LogDeferredMessages();
    PhysicsGlobals& globals = GetPhysicsGlobals();
    physkit::Scene* scene = globals.scene;
    if (scene == nullptr)
        return;
    for (InterpolationNode* node : m_Interpolation)
    {
        node->skip = false;
        if (node->body->GetInterpolation() == 1 && node->body->GetActor() != nullptr)
        {
            const physkit::Pose pose = node->body->GetActor()->getGlobalPose();
            node->previousPosition = FromKit(pose.p);
            node->previousRotation = FromKit(pose.q);
        }
    }
    physkit::SimulationStatistics statistics;
    scene->getSimulationStatistics(statistics);
    if (statistics.nbDynamicBodies + statistics.nbKinematicBodies == 0 && !IsVisualDebuggerConnected())
        return;

    // The manager in the slot receives the reports (another manager made meanwhile may have taken them).
    scene->setSimulationEventCallback(this);
    CompletionTask& completion = globals.completionTask;
    completion.Init(*scene);
    scene->simulate(dt, &completion);
    completion.removeReference();
    completion.Wait();
    scene->fetchResults(true);

    SetTransformMessagesEnabled(false);
    WriteBackPoses();
    SetTransformMessagesEnabled(true);
    DeliverReports();
    EraseQueuedPairs();
    DeliverJointBreaks();
}

void PhysicsManager::WriteBackPoses()
{
    for (std::vector<Rigidbody*>& bucket : m_Buckets)
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            Rigidbody* body = bucket[i];
            physkit::RigidDynamic* actor = body->GetActor();
            if (actor == nullptr || actor->isSleeping())
                continue;
            if (body->GetConstraints() != 0)
                body->ApplyConstraints();
            if (body->GetKinematicTargetFlag())
                continue;
            const physkit::Pose pose = actor->getGlobalPose();
            Transform* transform = body->GetTransformPtr();
            if (transform == nullptr)
                continue;
            transform->SetPositionAndRotation(FromKit(pose.p), FromKit(pose.q));
            GameObject& gameObject = body->GetGameObject();
            if (gameObject.GetSupportedMessages() & 32u)
            {
                Vector3f velocity = FromKit(actor->getLinearVelocity());
                SendTo(&gameObject, kOnDidVelocityChange, &velocity);
            }
        }
}

void PhysicsManager::Interpolate(double elapsed, float fixedDeltaTime)
{
    if (!m_InterpolateEnabled || GetPhysicsGlobals().scene == nullptr)
        return;
    SetTransformMessagesEnabled(false, true);
    const float t =
        fixedDeltaTime > 0 ? std::min(1.0f, std::max(0.0f, static_cast<float>(elapsed / fixedDeltaTime))) : 1.0f;
    for (InterpolationNode* node : m_Interpolation)
    {
        physkit::RigidDynamic* actor = node->body->GetActor();
        if (node->skip || actor == nullptr || actor->isSleeping())
            continue;
        const physkit::Pose pose = actor->getGlobalPose();
        const Vector3f position = FromKit(pose.p);
        const Quaternionf rotation = FromKit(pose.q);
        Vector3f outPosition;
        Quaternionf outRotation;
        if (node->body->GetInterpolation() == 2)
        {
            const float e = static_cast<float>(elapsed);
            outPosition = position + FromKit(actor->getLinearVelocity()) * e;
            const Vector3f w = FromKit(actor->getAngularVelocity());
            const float speed = Magnitude(w);
            outRotation = rotation;
            if (speed > 1e-5f)
            {
                Quaternionf q = AxisAngleToQuaternion(w / speed, speed * e);
                const float length = Magnitude(q);
                q = length < 1e-5f ? Quaternionf(0, 0, 0, 1) : q / length;
                outRotation = q * rotation;
            }
        }
        else
        {
            outPosition = position * t + node->previousPosition * (1 - t);
            outRotation = Slerp(node->previousRotation, rotation, t);
        }
        if (Transform* transform = node->body->GetTransformPtr())
            transform->SetPositionAndRotation(outPosition, outRotation);
    }
    SetTransformMessagesEnabled(true, true);
}

void PhysicsManager::SetRigidbodyOrder(Rigidbody& body, int depth)
{
    RemoveRigidbodyOrder(body);
    if (depth >= kBucketCount - 1)
    {
        LogErrorMessage(kTooDeepHierarchyText);
        depth = kBucketCount - 1;
    }
    if (depth < 0)
        depth = 0;
    m_Buckets[depth].push_back(&body);
    body.SetBucketIndex(depth);
}

void PhysicsManager::RemoveRigidbodyOrder(Rigidbody& body)
{
    const int index = body.GetBucketIndex();
    if (index < 0 || index >= kBucketCount)
        return;
    std::vector<Rigidbody*>& bucket = m_Buckets[index];
    bucket.erase(std::remove(bucket.begin(), bucket.end(), &body), bucket.end());
    body.SetBucketIndex(-1);
}

InterpolationNode* PhysicsManager::AddInterpolationNode(Rigidbody& body)
{
    InterpolationNode* node = new InterpolationNode;
    node->body = &body;
    m_Interpolation.insert(m_Interpolation.begin(), node);
    return node;
}

void PhysicsManager::RemoveInterpolationNode(InterpolationNode* node)
{
    if (node == nullptr)
        return;
    m_Interpolation.erase(std::remove(m_Interpolation.begin(), m_Interpolation.end(), node), m_Interpolation.end());
    delete node;
}

// ---- reports ------------------------------------------------------------------------------------

void PhysicsManager::onTrigger(physkit::TriggerPair* pairs, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const physkit::TriggerPair& pair = pairs[i];
        if (pair.flags == 0)
        {
            m_TriggerEvents.push_back(TriggerEvent{pair.status, static_cast<Collider*>(pair.triggerShape->userData),
                                                   static_cast<Collider*>(pair.otherShape->userData)});
            continue;
        }
        const ShapePair key(pair.triggerShape, pair.otherShape);
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        bool found = false;
        TriggerMap* maps[2] = {&m_StaySet, &m_EnterExitSet};
        std::vector<ShapePair>* erase[2] = {&m_StayErase, &m_EnterExitErase};
        for (int m = 0; m < 2; ++m)
        {
            auto it = maps[m]->find(key);
            if (it == maps[m]->end() || it->second.removed)
                continue;
            trigger = it->second.trigger;
            other = it->second.other;
            it->second.removed = true;
            erase[m]->push_back(key);
            found = true;
        }
        if (found)
            m_TriggerEvents.push_back(TriggerEvent{pair.status, trigger, other});
    }
}

void PhysicsManager::onContact(const physkit::ContactPairHeader& header, const physkit::ContactPair* pairs,
                               uint32_t count)
{
    if (header.flags != 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const physkit::ContactPair& pair = pairs[i];
        if (pair.flags != 0)
            continue;
        CollisionRecord record;
        record.events = pair.events;
        record.colliderA = static_cast<Collider*>(pair.shapes[0]->userData);
        record.colliderB = static_cast<Collider*>(pair.shapes[1]->userData);
        physkit::RigidActor* actorA = pair.shapes[0]->getActor();
        physkit::RigidActor* actorB = pair.shapes[1]->getActor();
        record.bodyA = static_cast<Rigidbody*>(actorA->userData);
        record.bodyB = static_cast<Rigidbody*>(actorB->userData);
        Vector3f velocityA = Vector3f::zero(), velocityB = Vector3f::zero();
        if (actorA->getType() == physkit::kActorRigidDynamic)
            velocityA = FromKit(static_cast<physkit::RigidDynamic*>(actorA)->getLinearVelocity());
        if (actorB->getType() == physkit::kActorRigidDynamic)
            velocityB = FromKit(static_cast<physkit::RigidDynamic*>(actorB)->getLinearVelocity());
        record.relativeVelocity = velocityA - velocityB;
        std::vector<physkit::ContactPairPoint> points(pair.contactCount);
        const uint32_t n = pair.contactCount ? pair.extractContacts(points.data(), pair.contactCount) : 0;
        for (uint32_t p = 0; p < n; ++p)
        {
            record.impulse = record.impulse + FromKit(points[p].impulse);
            record.contacts.push_back(CollisionRecord::Contact{record.colliderA, record.colliderB,
                                                               FromKit(points[p].position), FromKit(points[p].normal),
                                                               points[p].separation});
        }
        m_Collisions.push_back(std::move(record));
    }
}

void PhysicsManager::SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message)
{
    GameObject* triggerObject = trigger.GetGameObjectPtr();
    GameObject* otherObject = other.GetGameObjectPtr();
    SendTo(triggerObject, message, &other);
    Rigidbody* otherBody = other.GetRigidbody();
    GameObject* otherBodyObject = otherBody != nullptr ? otherBody->GetGameObjectPtr() : otherObject;
    SendTo(otherBodyObject, message, &trigger);
    if (otherBody != nullptr && otherBodyObject != otherObject && other.GetIsTrigger())
        SendTo(otherObject, message, &trigger);
    Rigidbody* triggerBody = trigger.GetRigidbody();
    if (triggerBody != nullptr && triggerBody->GetGameObjectPtr() != triggerObject)
        SendTo(triggerBody->GetGameObjectPtr(), message, &other);
}

namespace
{
bool WantsTriggerStay(Collider& collider)
{
    if (GameObject* go = collider.GetGameObjectPtr())
        if (go->GetSupportedMessages() & 512u)
            return true;
    if (Rigidbody* body = collider.GetRigidbody())
        if (GameObject* go = body->GetGameObjectPtr())
            if (go->GetSupportedMessages() & 512u)
                return true;
    return false;
}
} // namespace

void PhysicsManager::onConstraintBreak(physkit::ConstraintInfo* constraints, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (Joint* joint = static_cast<Joint*>(constraints[i].externalReference))
            m_BrokenJoints.push_back(joint->GetInstanceID());
}

void PhysicsManager::DeliverJointBreaks()
{
    std::vector<int32_t> broken;
    broken.swap(m_BrokenJoints);
    for (int32_t id : broken)
    {
        Joint* joint = dynamic_cast<Joint*>(Object::IDToPointer(id));
        if (joint == nullptr)
            continue;
        Vector3f linear, angular;
        joint->GetConstraintForce(linear, angular);
        if (GameObject* go = joint->GetGameObjectPtr())
        {
            MessageData data;
            data.SetFloat(Magnitude(linear));
            go->SendMessageAny(kOnJointBreak, data);
        }
        // A receiver may have destroyed it already.
        if (Object::IDToPointer(id) == joint)
            DestroyObjectChecked(joint, true);
    }
}

void PhysicsManager::DeliverReports()
{
    const uint32_t restrictions = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction);

    std::vector<TriggerEvent> events;
    events.swap(m_TriggerEvents);
    for (const TriggerEvent& event : events)
    {
        if (event.trigger == nullptr || event.other == nullptr || event.trigger->GetShape() == nullptr ||
            event.other->GetShape() == nullptr)
            continue;
        const ShapePair key(event.trigger->GetShape(), event.other->GetShape());
        if (event.status == physkit::kPairNotifyTouchLost)
        {
            TriggerMap* maps[2] = {&m_StaySet, &m_EnterExitSet};
            std::vector<ShapePair>* erase[2] = {&m_StayErase, &m_EnterExitErase};
            for (int m = 0; m < 2; ++m)
            {
                auto it = maps[m]->find(key);
                if (it != maps[m]->end() && !it->second.removed)
                {
                    it->second.removed = true;
                    erase[m]->push_back(key);
                }
            }
            SendTriggerMessage(*event.trigger, *event.other, kOnTriggerExit);
        }
        else if (event.status == physkit::kPairNotifyTouchFound)
        {
            TriggerPair pair;
            pair.trigger = event.trigger;
            pair.other = event.other;
            TriggerMap& map =
                (WantsTriggerStay(*event.trigger) || WantsTriggerStay(*event.other)) ? m_StaySet : m_EnterExitSet;
            map[key] = pair;
            SendTriggerMessage(*event.trigger, *event.other, kOnTriggerEnter);
        }
    }

    // Stay: a snapshot of the keys, so that handlers may add or invalidate pairs meanwhile.
    std::vector<ShapePair> stayKeys;
    for (const auto& entry : m_StaySet)
        if (!entry.second.removed)
            stayKeys.push_back(entry.first);
    for (const ShapePair& key : stayKeys)
    {
        auto it = m_StaySet.find(key);
        if (it == m_StaySet.end() || it->second.removed)
            continue;
        TriggerPair pair = it->second;
        if (pair.trigger->GetShape() != key.first || pair.other->GetShape() != key.second)
        {
            it->second.removed = true;
            m_StayErase.push_back(key);
            continue;
        }
        SendTriggerMessage(*pair.trigger, *pair.other, kOnTriggerStay);
    }

    std::vector<CollisionRecord> collisions;
    collisions.swap(m_Collisions);
    static const struct
    {
        int32_t event;
        const MessageIdentifier* message;
    } kOrder[3] = {{4, &kOnCollisionEnter}, {16, &kOnCollisionExit}, {8, &kOnCollisionStay}};
    for (CollisionRecord& record : collisions)
        for (const auto& step : kOrder)
        {
            if ((record.events & step.event) == 0)
                continue;
            record.swapped = 0;
            GameObject* a = record.bodyA != nullptr
                                ? record.bodyA->GetGameObjectPtr()
                                : (record.colliderA ? record.colliderA->GetGameObjectPtr() : nullptr);
            SendTo(a, *step.message, &record);
            record.swapped = 1;
            GameObject* b = record.bodyB != nullptr
                                ? record.bodyB->GetGameObjectPtr()
                                : (record.colliderB ? record.colliderB->GetGameObjectPtr() : nullptr);
            SendTo(b, *step.message, &record);
        }

    SetExecutionRestrictions(restrictions);
}

void PhysicsManager::EraseQueuedPairs()
{
    for (const ShapePair& key : m_StayErase)
    {
        auto it = m_StaySet.find(key);
        if (it != m_StaySet.end() && it->second.removed)
            m_StaySet.erase(it);
    }
    for (const ShapePair& key : m_EnterExitErase)
    {
        auto it = m_EnterExitSet.find(key);
        if (it != m_EnterExitSet.end() && it->second.removed)
            m_EnterExitSet.erase(it);
    }
    m_StayErase.clear();
    m_EnterExitErase.clear();
}

void PhysicsManager::ClearTriggerMaps()
{
    m_StaySet.clear();
    m_EnterExitSet.clear();
    m_StayErase.clear();
    m_EnterExitErase.clear();
}

void PhysicsManager::InvalidateTriggerPairsWhere(bool (*match)(const TriggerPair&, void*), void* context)
{
    TriggerMap* maps[2] = {&m_StaySet, &m_EnterExitSet};
    std::vector<ShapePair>* erase[2] = {&m_StayErase, &m_EnterExitErase};
    for (int m = 0; m < 2; ++m)
        for (auto& entry : *maps[m])
            if (!entry.second.removed && match(entry.second, context))
            {
                entry.second.removed = true;
                erase[m]->push_back(entry.first);
            }
}

void PhysicsManager::InvalidateTriggerPairsOfCollider(Collider& collider)
{
    InvalidateTriggerPairsWhere([](const TriggerPair& pair, void* c) { return pair.trigger == c || pair.other == c; },
                                &collider);
}

void PhysicsManager::InvalidateTriggerPairsOfRigidbody(Rigidbody& body)
{
    InvalidateTriggerPairsWhere(
        [](const TriggerPair& pair, void* b) {
            return pair.trigger->GetRigidbody() == b || pair.other->GetRigidbody() == b;
        },
        &body);
}

void PhysicsManager::PromoteTriggerPairsOfCollider(Collider& collider)
{
    for (const auto& entry : m_EnterExitSet)
        if (!entry.second.removed && (entry.second.trigger == &collider || entry.second.other == &collider))
            m_StaySet[entry.first] = entry.second;
}

void PhysicsManager::PromoteTriggerPairsOfRigidbody(Rigidbody& body)
{
    for (const auto& entry : m_EnterExitSet)
        if (!entry.second.removed &&
            (entry.second.trigger->GetRigidbody() == &body || entry.second.other->GetRigidbody() == &body))
            m_StaySet[entry.first] = entry.second;
}
