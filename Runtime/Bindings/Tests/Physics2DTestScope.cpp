#include "Runtime/Bindings/Tests/Physics2DTestScope.h"

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"

Physics2DTestScope::Physics2DTestScope()
{
    m_SavedInterface = GetPhysics2DInterface();
    m_Manager = new Physics2DManager();
    SetPhysics2DInterface(m_Manager);
    Physics2DWorldState::Create();
    GetPhysics2DWorldState()->manager = m_Manager;
    m_SavedSettings = GetGlobalManager(ManagerContext::kPhysics2DSettings);
    Physics2DSettings* settings = static_cast<Physics2DSettings*>(
        Object::Produce(TypeOf<Physics2DSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->ResetToDefaults();
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
    settings->AwakeAfterLoad(kAwakeFromLoadDefault);
    m_Settings = settings;
}

Physics2DTestScope::~Physics2DTestScope()
{
    // An empty step lets the listener forget the pairs of objects the test destroyed.
    m_Manager->Step(0.02f);
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, m_SavedSettings);
    Object::Destroy(m_Settings);
    GetPhysics2DWorldState()->manager = static_cast<Physics2DManager*>(m_SavedInterface);
    SetPhysics2DInterface(m_SavedInterface);
    delete m_Manager;
}

Component& AddPolygonCollider2D(GameObject& go, const Vector2f* points, int count)
{
    PolygonCollider2D& polygon = *static_cast<PolygonCollider2D*>(
        AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID("PolygonCollider2D")));
    Polygon2D::Path path;
    for (int i = 0; i < count; ++i)
        path.push_back(points[i]);
    polygon.GetPolygon().SetPathCount(1);
    polygon.GetPolygon().SetPath(0, path);
    polygon.Refresh();
    return polygon;
}
