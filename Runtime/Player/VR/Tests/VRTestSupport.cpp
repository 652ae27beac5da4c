#include "Runtime/Player/VR/Tests/VRTestSupport.h"

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/VR/VRDevice.h"
#include "Runtime/Player/VR/VRDeviceRegistry.h"
#include "Runtime/Player/VR/VRModule.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/TestHeadset/TestHeadset.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.memoryManagerShutdown = false;
    return options;
}

// The device-less client answers the capabilities of a device that takes any render texture.
void AllowRenderTextures()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTextureSize = 16384;
    caps.npotRenderTextureSupport = 2;
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = true;
    caps.supports2DArrayTextures = true;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options(), &AllowRenderTextures);
} // namespace

EnabledVRDevices::EnabledVRDevices(std::initializer_list<const char*> names)
{
    m_Settings =
        static_cast<BuildSettings*>(Object::Produce(TypeOf<BuildSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    for (const char* name : names)
        m_Settings->m_EnabledVRDevices.push_back(EngineString(name));
    SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Settings);
}

EnabledVRDevices::~EnabledVRDevices()
{
    SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
    Object::Destroy(m_Settings);
}

CommandLineScope::CommandLineScope(std::vector<std::string> arguments) : m_Arguments(std::move(arguments))
{
    std::vector<const char*> argv;
    for (const std::string& argument : m_Arguments)
        argv.push_back(argument.c_str());
    SetupCommandLine(int(argv.size()), argv.data());
}

CommandLineScope::~CommandLineScope()
{
    const char* argv[] = {"quellin_vr_tests"};
    SetupCommandLine(1, argv);
}

void VRHeadsetTest::SetUp()
{
    TestHeadset::Reset();
    m_Enabled = new EnabledVRDevices({"None", TestHeadset::kName});
    // The headset registered from its static initialiser, before any build settings existed.
    GetVRDeviceRegistry().ApplyHeldRegistrations();
    m_Module = GetVRModule();
    ASSERT_NE(m_Module, nullptr);
    // Controller input and the quit request land in an input manager.
    if (GetInputManager() == nullptr)
    {
        m_Input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
    }
}

void VRHeadsetTest::TearDown()
{
    if (m_Module != nullptr)
        m_Module->DestroyDevice();
    delete m_Enabled;
    m_Enabled = nullptr;
    if (m_Input != nullptr)
    {
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        Object::Destroy(m_Input);
        m_Input = nullptr;
    }
}

VRDevice& VRHeadsetTest::StartHeadset()
{
    m_Module->deviceList = {EngineString(TestHeadset::kName)};
    m_Module->CreateFromList(true);
    VRDevice* device = GetVRDevice();
    EXPECT_NE(device, nullptr);
    device->StartRendering();
    return *device;
}
