#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Tests/Support/EngineTestEnvironment.h"

IMPLEMENT_OBJECT_CLASS_FULL(Physics2DTracer, 990731, "", false, &Physics2DTracer::InitializeClass, nullptr, nullptr)

std::vector<std::string> Physics2DTracer::log;

namespace
{
std::string NameOf(Component* component)
{
    if (component == nullptr)
        return "null";
    return component->GetGameObjectPtr() != nullptr ? component->GetGameObject().GetName() : "?";
}

void Record(Component* receiver, int32_t messageID, MessageData& data)
{
    Physics2DTracer* tracer = static_cast<Physics2DTracer*>(receiver);
    const std::string name = GetMessageHandler().GetMessageName(messageID);
    std::string line = std::string(tracer->GetGameObject().GetName()) + " " + name;
    if (name.find("Collision") != std::string::npos)
    {
        const Collision2DRecord* record = data.GetObject<Collision2DRecord>();
        Component* other =
            record->sideA ? static_cast<Component*>(record->colliderB) : static_cast<Component*>(record->colliderA);
        line += " " + NameOf(other);
        Physics2DTracer::SeenCollision seen;
        seen.pointCount = record->pointCount;
        for (int i = 0; i < 2; ++i)
        {
            seen.points[i][0] = record->points[i][0];
            seen.points[i][1] = record->points[i][1];
            seen.normal[i] = record->normal[i];
            seen.relativeVelocity[i] = record->relativeVelocity[i];
        }
        seen.sideA = record->sideA != 0;
        tracer->collisions.push_back(seen);
    }
    else
        line += " " + NameOf(data.GetObject<Component>());
    Physics2DTracer::log.push_back(line);
    if (tracer->onMessage != nullptr)
        tracer->onMessage(*tracer, name.c_str());
}

EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.graphicsDevice = false;
    options.classRegistrations = {&RegisterPhysics2DTestClasses};
    return options;
}

void MakeSettings()
{
    Physics2DSettings* settings = static_cast<Physics2DSettings*>(
        Object::Produce(TypeOf<Physics2DSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->ResetToDefaults();
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
    settings->AwakeAfterLoad(kAwakeFromLoadDefault);
}

void DropSettings()
{
    Object* settings = GetGlobalManager(ManagerContext::kPhysics2DSettings);
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, nullptr);
    if (settings != nullptr)
        Object::Destroy(settings);
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options(), &MakeSettings, &DropSettings);
} // namespace

Physics2DTracer::Physics2DTracer(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode)
{
}

void Physics2DTracer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    for (MessageIdentifier* message : {&kOnTriggerEnter2D, &kOnTriggerStay2D, &kOnTriggerExit2D, &kOnCollisionEnter2D,
                                       &kOnCollisionStay2D, &kOnCollisionExit2D})
        handler.RegisterMessageCallback(TypeOf<Physics2DTracer>(), *message, &Record, nullptr);
}

void RegisterPhysics2DTestClasses()
{
    RegisterClass_Physics2DTracer();
}

Component& AddPhysics2DComponent(GameObject& go, const char* className)
{
    return *AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(className));
}

Transform& TransformOf(GameObject& go)
{
    return *static_cast<Transform*>(go.GetTransformComponent());
}

Physics2DScene::Physics2DScene()
{
    Physics2DTracer::log.clear();
}

Physics2DScene::~Physics2DScene()
{
    // By identifier: an object destroyed with its parent may already be freed.
    for (size_t i = objects.size(); i-- > 0;)
        if (Object::IDToPointer(objectIDs[i]) == objects[i])
            DestroyObjectChecked(objects[i], true);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->Step(GetPhysics2DFixedDeltaTime());
    Physics2DTracer::log.clear();
}

GameObject& Physics2DScene::Make(const char* name, const Vector3f& position, GameObject* parent)
{
    GameObject* go = CreateGameObjectWithTransform(name);
    Transform& transform = TransformOf(*go);
    if (parent != nullptr)
        transform.SetParent(&TransformOf(*parent));
    transform.SetPosition(position);
    objects.push_back(go);
    objectIDs.push_back(go->GetInstanceID());
    return *go;
}

void Physics2DScene::Step(int count)
{
    for (int i = 0; i < count; ++i)
        GetPhysics2DManager()->Step(GetPhysics2DFixedDeltaTime());
}

PolygonCollider2D& Physics2DScene::AddBox(GameObject& go, float hx, float hy)
{
    PolygonCollider2D& box = Add<PolygonCollider2D>(go);
    Polygon2D::Path path;
    path.push_back(Vector2f(-hx, -hy));
    path.push_back(Vector2f(hx, -hy));
    path.push_back(Vector2f(hx, hy));
    path.push_back(Vector2f(-hx, hy));
    box.GetPolygon().SetPathCount(1);
    box.GetPolygon().SetPath(0, path);
    box.Refresh();
    return box;
}

EdgeCollider2D& Physics2DScene::AddEdge(GameObject& go, const std::vector<Vector2f>& points)
{
    EdgeCollider2D& edge = Add<EdgeCollider2D>(go);
    edge.SetPoints(points.data(), static_cast<int>(points.size()));
    return edge;
}
