#include "Game/AppFlow/PopupPanel.h"

#include <algorithm>

#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/MenuLog.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using System::String;

void PopupPanel::ctor()
{
    secondsPerCharacter = 0.06f;
}

void PopupPanel::Show(bool visible, Ref<String> message, bool timed)
{
    if (panelObject != nullptr)
        panelObject->SetActive(visible);
    if (!visible)
        return;
    if (PlatformFlags::get_Instance()->IsVrBuild() && panelObject != nullptr)
    {
        panelObject->get_transform()->set_localEulerAngles(QuellinEngine::Vector3{0, 180, 0});
        MenuNavigator::get_Instance()->PlaceInFrontOfViewer(panelObject);
    }
    MenuLine("popup: " + Utf8(message));
    if (entryPrefab == nullptr)
        return;
    // One message at a time: the new one takes the place of the one shown, or repeated messages
    // (a form's checks pressed again and again) stack up and outstay what they say.
    ClearAll();
    Ref<QuellinEngine::Transform> parent = entryParent != nullptr ? entryParent->get_transform() : nullptr;
    Ref<GameObject> entry = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(entryPrefab, parent, false));
    entry->SetActive(true);
    if (Ref<PopupEntry> text = entry->GetComponent<PopupEntry>())
        text->SetText(message, timed);
    if (entries == nullptr)
        entries = System::Collections::Generic::List<Ref<GameObject>>::New();
    entries->Add(entry);
}

void PopupPanel::ShowWithPrefix(bool visible, Ref<String> message, bool timed)
{
    Show(visible, String::Concat(MenuTerms::Translate(MenuTerms::LockedPrefix()), message), timed);
}

void PopupPanel::Hide()
{
    if (panelObject != nullptr)
        panelObject->SetActive(false);
}

void PopupPanel::RemoveEntry(Ref<GameObject> entry)
{
    if (entries != nullptr)
        entries->Remove(entry);
}

void PopupPanel::ClearAll()
{
    if (entries == nullptr || entries->get_Count() == 0)
        return;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (Ref<GameObject> entry = entries->get_Item(i))
            QuellinEngine::Object::Destroy(entry);
    entries->Clear();
}

void PopupPanel::ClearLive()
{
    if (QuellinEngine::Object* living = S().FastInstance())
        scriptrt::FromObject<PopupPanel>(living)->ClearAll();
}

void PopupEntry::ctor()
{
    lifetime = 10.0f;
    autoClose = true;
}

void PopupEntry::SetText(Ref<String> text, bool close)
{
    autoClose = close;
    if (label != nullptr)
        label->set_text(text);
    if (text == nullptr)
        return;
    Ref<PopupPanel> panel = PopupPanel::get_Instance();
    const float perCharacter = panel != nullptr ? panel->secondsPerCharacter : 0.06f;
    lifetime = std::max(PopupPanel::kMinimumSeconds, float(text->get_Length()) * perCharacter);
}

void PopupEntry::Update()
{
    if (!autoClose)
        return;
    elapsed += QuellinEngine::Time::get_deltaTime();
    if (elapsed < lifetime + PopupPanel::kRemovalMargin)
        return;
    elapsed = 0.0f;
    if (Ref<PopupPanel> panel = PopupPanel::get_Instance())
        panel->RemoveEntry(get_gameObject());
    QuellinEngine::Object::Destroy(get_gameObject());
}

void PopupEntry::CloseSoon()
{
    elapsed = lifetime + 1.1f;
}
} // namespace Game

SCRIPT_REFLECT(Game::PopupPanel, "Game", SCRIPT_FIELD(panelObject), SCRIPT_FIELD(entryParent),
               SCRIPT_FIELD(entryPrefab), SCRIPT_FIELD(secondsPerCharacter), SCRIPT_FIELD(entries), SCRIPT_METHOD(Show),
               SCRIPT_METHOD(ShowWithPrefix), SCRIPT_METHOD(Hide), SCRIPT_METHOD(RemoveEntry), SCRIPT_METHOD(ClearAll),
               SCRIPT_METHOD(ClearLive));
SCRIPT_REFLECT(Game::PopupEntry, "Game", SCRIPT_FIELD(label), SCRIPT_FIELD(elapsed), SCRIPT_FIELD(lifetime),
               SCRIPT_FIELD(autoClose), SCRIPT_METHOD(SetText), SCRIPT_METHOD(CloseSoon));
