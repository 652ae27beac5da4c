#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/StoredRecords.h"

IMPLEMENT_OBJECT_CLASS_FULL(MeshUserProbe, 90301, "", false, &MeshUserProbe::InitializeClass, nullptr, nullptr)

namespace
{
void Record(Component* receiver, int32_t messageID, MessageData&)
{
    static_cast<MeshUserProbe*>(receiver)->received.push_back(GetMessageHandler().GetMessageName(messageID));
}

void RegisterMeshTestClasses()
{
    RegisterClass_EditorExtension();
    RegisterClass_NamedObject();
    RegisterClass_Component();
    RegisterClass_Mesh();
    RegisterClass_MeshUserProbe();
}

EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    options.memoryManagerShutdown = false;
    options.persistentManager = true; // object copies and stored reads go through it
    options.messageHandler = true;    // users hear the mesh messages
    options.classRegistrations = {&RegisterMeshTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace

void MeshUserProbe::InitializeClass()
{
    for (MessageIdentifier* message : {&kOnDidModifyMesh, &kOnDidModifyMeshBounds, &kOnDidModifyMeshDelete})
        GetMessageHandler().RegisterMessageCallback(TypeOf<MeshUserProbe>(), *message, &Record, nullptr);
}

size_t RecordingMeshDevice::LiveBuffers() const
{
    size_t live = 0;
    for (TestGfxBuffer* buffer : buffers)
        live += buffer->m_ListNode.IsInList() ? 1 : 0;
    return live;
}

void MeshTest::SetUp()
{
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    GetGraphicsCaps().hasHalfFloatVertices = true;
}

void MeshTest::TearDown()
{
    for (Mesh* mesh : made)
        Object::Destroy(mesh);
    made.clear();
    ReleaseDefaultVertexBuffers();
    SetRealGfxDevice(nullptr);
    SetGfxDevice(nullptr);
    GetGraphicsCaps().ResetToDefaults();
}

Mesh* MeshTest::Make()
{
    Mesh* mesh = NewMesh();
    made.push_back(mesh);
    return mesh;
}

const std::vector<uint8_t>& BufferBytes(GfxBuffer* buffer)
{
    return static_cast<TestGfxBuffer*>(buffer)->bytes;
}
