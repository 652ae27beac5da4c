// QuellinEngine.LineRenderer and TrailRenderer as script code uses them: points, widths, colours
// and the trail's lifetime reach the native renderers.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Camera/Lines/LineRenderer.h"
#include "Runtime/Camera/Lines/TrailRenderer.h"
#include "Runtime/Camera/Projectors/Projector.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptAPI/LineRenderer.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Projector.h"
#include "ScriptAPI/TrailRenderer.h"
#include "Tests/Support/LogRecorder.h"

using scriptrt::Ref;

namespace
{
template<class Native, class Script>
struct RendererObject
{
    explicit RendererObject(const char* className) : go(MakeGameObject(className))
    {
        native = static_cast<Native*>(AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(className)));
        native->ResetToDefaults();
        script = scriptrt::Cast<Script>(Ref<System::Object>(WrapperOf(native)));
    }
    ~RendererObject() { DestroyObjectChecked(&go, true); }
    GameObject& go;
    Native* native;
    Ref<Script> script;
};
using LineObject = RendererObject<::LineRenderer, QuellinEngine::LineRenderer>;
using TrailObject = RendererObject<::TrailRenderer, QuellinEngine::TrailRenderer>;
} // namespace

TEST(LineScript, WidthsAndColoursReachTheParameters)
{
    LineObject line("LineRenderer");
    ASSERT_TRUE(line.script);
    line.script->SetWidth(2.0f, 0.5f);
    EXPECT_FLOAT_EQ(line.native->GetStartWidth(), 2.0f);
    EXPECT_FLOAT_EQ(line.native->GetEndWidth(), 0.5f);
    line.script->set_widthMultiplier(2.0f);
    EXPECT_FLOAT_EQ(line.native->GetStartWidth(), 4.0f);
    line.script->SetColors(QuellinEngine::Color(1, 0, 0, 1), QuellinEngine::Color(0, 0, 1, 0.5f));
    EXPECT_FLOAT_EQ(line.native->GetStartColor().r, 1.0f);
    EXPECT_FLOAT_EQ(line.native->GetEndColor().b, 1.0f);
    EXPECT_NEAR(line.native->GetEndColor().a, 0.5f, 1.0f / 255.0f);
}

TEST(LineScript, EndColourOnAOneKeyGradientAddsTheSecondKeyAtTheEnd)
{
    LineObject line("LineRenderer");
    line.native->GetParametersForEdit().colorGradient.SetNumColorKeys(1);
    line.script->set_endColor(QuellinEngine::Color(0, 1, 0, 1));
    const Gradient& g = line.native->GetParameters().colorGradient;
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetColorTime(1), 65535);
    EXPECT_EQ(g.GetKey(1).g, 255);
}

TEST(LineScript, SetPositionChangesOnePointOrLogsOutOfRange)
{
    LineObject line("LineRenderer");
    line.script->SetPosition(1, QuellinEngine::Vector3(0, 4, 0));
    EXPECT_FLOAT_EQ(line.native->GetPosition(1).y, 4.0f);
    LogRecorder log;
    line.script->SetPosition(2, QuellinEngine::Vector3(9, 9, 9));
    EXPECT_EQ(log.Count(kLogTypeError, "LineRenderer.SetPosition index out of bounds!"), 1u);
    EXPECT_EQ(line.native->GetPositionCount(), 2);
}

TEST(LineScript, TrailTimeAndWidths)
{
    TrailObject trail("TrailRenderer");
    ASSERT_TRUE(trail.script);
    EXPECT_FLOAT_EQ(trail.script->get_time(), 5.0f);
    trail.script->set_time(-1.0f); // stored unchanged
    EXPECT_FLOAT_EQ(trail.native->GetTime(), -1.0f);
    trail.script->set_startWidth(0.25f);
    trail.script->set_endWidth(0.75f);
    EXPECT_FLOAT_EQ(trail.script->get_startWidth(), 0.25f);
    EXPECT_FLOAT_EQ(trail.script->get_endWidth(), 0.75f);
    EXPECT_EQ(trail.native->GetParameters().widthCurve.GetKeyCount(), 2);
}

TEST(LineScript, ProjectorMaterialAndOrthographicSize)
{
    GameObject& go = MakeGameObject("Decal");
    auto* native =
        static_cast<::Projector*>(AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID("Projector")));
    ASSERT_NE(native, nullptr);
    Ref<QuellinEngine::Projector> script =
        scriptrt::Cast<QuellinEngine::Projector>(Ref<System::Object>(WrapperOf(native)));
    EXPECT_FALSE(script->get_material());
    Material* material = Material::CreateEmpty(4, kMemBaseObject);
    native->SetMaterial(material->GetInstanceID());
    Ref<QuellinEngine::Material> wrapped = script->get_material();
    ASSERT_TRUE(wrapped);
    script->set_orthographicSize(0.0f); // brought away from zero
    EXPECT_FLOAT_EQ(native->GetOrthographicSize(), 1e-8f);
    script->set_orthographicSize(4.0f);
    EXPECT_FLOAT_EQ(native->GetOrthographicSize(), 4.0f);
    DestroyObjectChecked(&go, true);
}
