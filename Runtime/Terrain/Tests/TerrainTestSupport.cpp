#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

#include <cmath>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Tests/Support/EngineTestEnvironment.h"

IMPLEMENT_OBJECT_CLASS_FULL(TerrainChangeTracer, 990801, "", false, &TerrainChangeTracer::InitializeClass, nullptr,
                            nullptr)

std::vector<std::string> TerrainChangeTracer::log;

namespace
{
void Record(Component* receiver, int32_t, MessageData& data)
{
    TerrainChangeTracer::log.push_back(receiver->GetGameObject().GetName() + std::string(" message ") +
                                       std::to_string(data.GetInt()));
}

void RegisterTerrainTestClasses()
{
    RegisterClass_TerrainChangeTracer();
}

EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.classRegistrations = {&RegisterTerrainTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace

TerrainChangeTracer::TerrainChangeTracer(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode)
{
}

void TerrainChangeTracer::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<TerrainChangeTracer>(), kOnTerrainChanged, &Record, nullptr);
}

TerrainScene::TerrainScene()
{
    TerrainChangeTracer::log.clear();
}

TerrainScene::~TerrainScene()
{
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroyObjectChecked(object, true);
}

GameObject& TerrainScene::Make(const char* name, const Vector3f& position)
{
    GameObject* go = CreateGameObjectWithTransform(name);
    go->QueryComponent<Transform>()->SetPosition(position);
    objects.push_back(go->GetInstanceID());
    return *go;
}

Terrain& TerrainScene::MakeTerrain(const char* name, TerrainData* data, const Vector3f& position)
{
    GameObject& go = Make(name, position);
    Terrain* terrain = static_cast<Terrain*>(AddComponentOfClass(go, 218));
    AddComponentOfClass(go, TypeOf<TerrainChangeTracer>()->persistentTypeID);
    terrain->SetTerrainData(data != nullptr ? data->GetInstanceID() : 0);
    go.Activate();
    return *terrain;
}

TerrainData& TerrainScene::MakeData(int32_t resolution, const Vector3f& size)
{
    TerrainData* data = TerrainData::CreateForScript();
    objects.insert(objects.begin(), data->GetInstanceID());
    data->GetHeightmap().SetResolution(resolution);
    data->GetHeightmap().SetSize(size);
    return *data;
}

float TestSurface(int32_t x, int32_t z)
{
    return 0.5f + 0.25f * std::sin(float(x) * 0.21f) * std::cos(float(z) * 0.13f) +
           0.002f * float((x * 7 + z * 3) % 11);
}
