#include "Game/ScriptAssembly/Tests/Support/GuiPass.h"

#include "Game/ScriptAssembly/LineDrawing.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(ScriptAssemblyTests::GuiPassProbe, "ScriptAssemblyTests", SCRIPT_FIELD(passes), SCRIPT_METHOD(OnGUI));

namespace ScriptAssemblyTests
{
void GuiPassProbe::OnGUI()
{
    ++passes;
    if (draw != nullptr)
        draw();
}

void GuiPassTest::SetUp()
{
    SetGfxDevice(&device);
    GuiPassProbe::draw = nullptr;
    holder = QuellinEngine::GameObject::New("GUI pass"_s);
    probe = holder->AddComponent<GuiPassProbe>();
    probe->set_useGUILayout(false);
    // The default shader has no pass here: each vertex line logs that pass 0 is missing and
    // draws on, which is what these tests look at.
    if (material == nullptr)
        material = QuellinEngine::Material::New(""_s);
    Game::ScriptAssembly::LineDrawing::S().lineMaterial = material;
}

void GuiPassTest::TearDown()
{
    GuiPassProbe::draw = nullptr;
    QuellinEngine::Object::DestroyImmediate(holder);
    holder = nullptr;
    probe = nullptr;
    Game::ScriptAssembly::LineDrawing::S().lineMaterial = nullptr;
    saved.Restore();
}

void GuiPassTest::Repaint()
{
    device.shapes.clear();
    GetGUIManager().Repaint(0);
}

void GuiPassTest::Send(InputEvent event)
{
    GetGUIManager().SetCurrentEvent(0, event);
    GetGUIManager().Dispatch(event);
    Repaint();
}

void GuiPassTest::DoubleClick(float x, float y)
{
    InputEvent down(0);
    down.type = InputEvent::kMouseDown;
    down.mousePosition = Vector2f(x, y);
    down.clickCount = 2;
    Send(down);
    InputEvent up = down;
    up.type = InputEvent::kMouseUp;
    Send(up);
}

void GuiPassTest::Key(uint16_t keyCode)
{
    InputEvent key(0);
    key.type = InputEvent::kKeyDown;
    key.keyCode = keyCode;
    Send(key);
}
} // namespace ScriptAssemblyTests
