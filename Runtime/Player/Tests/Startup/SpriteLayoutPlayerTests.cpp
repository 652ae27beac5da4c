// A rect transform a script adds beside a sprite renderer in a started player takes the sprite's
// size in units and its pivot: the engine start-up installs the sprite query the rect
// transform's reset asks.
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "scriptrt/String.h"

namespace
{
bool Near(float a, float b)
{
    return std::fabs(a - b) < 1e-5f;
}

TEST(SpriteLayoutPlayer, AScriptsRectTransformBesideASpriteTakesItsSizeAndPivot)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        LaunchThroughTheShell(folder, true);
        CodeManager* code = static_cast<CodeManager*>(GetScriptingManager());
        SCENARIO_CHECK(s, code != nullptr);
        code->SetAssemblyNames({EngineString("QuellinEngine.dll"), EngineString("Assembly-CSharp.dll")});
        code->AwakeAfterLoad(kAwakeFromLoadDefault);

        // A 64 x 32 pixel sprite at 100 pixels a unit, its pivot a quarter along.
        Texture2D* texture = CreateTexture2D(64, 32, kTexFormatRGBA32, false);
        SpriteCreationSettings settings;
        settings.rect = Rectf(0, 0, 64, 32);
        settings.pivot = Vector2f(0.25f, 0.5f);
        settings.pixelsPerUnit = 100;
        settings.meshType = kSpriteMeshFullRect;
        Sprite* sprite = CreateSprite(*texture, settings, "badge");
        SCENARIO_CHECK(s, sprite != nullptr);

        scriptrt::Ref<QuellinEngine::GameObject> badge = QuellinEngine::GameObject::New("Badge"_s);
        GameObject* native = static_cast<GameObject*>(Object::IDToPointer(badge->GetInstanceID()));
        SCENARIO_CHECK(s, native != nullptr);
        auto* renderer = static_cast<SpriteRenderer*>(AddComponentChecked(*native, 212, nullptr, nullptr));
        SCENARIO_CHECK(s, renderer != nullptr);
        renderer->SetSprite(sprite->GetInstanceID());

        scriptrt::Ref<QuellinEngine::RectTransform> rect = badge->AddComponent<QuellinEngine::RectTransform>();
        SCENARIO_CHECK(s, rect.object() != nullptr);
        const QuellinEngine::Vector2 size = rect->get_sizeDelta();
        const QuellinEngine::Vector2 pivot = rect->get_pivot();
        SCENARIO_CHECK(s, Near(size.x, 0.64f) && Near(size.y, 0.32f));
        SCENARIO_CHECK(s, Near(pivot.x, 0.25f) && Near(pivot.y, 0.5f));

        QuellinShutdownEngine();
        s.Finish();
    });
}
} // namespace
