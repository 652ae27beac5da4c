#include "Game/Online/Screens/ChatInputPanel.h"

#include "Game/Online/Lobby/ChatFilterAdapter.h"

#include <string>

#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/Match/MatchNetworkManager.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Online/Screens/OnlineScreenServices.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/PlayerRecord.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::Color32;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using System::String;

namespace
{
bool Alive(const QuellinEngine::Object* object)
{
    return object != nullptr && QuellinEngine::Object::ScriptIsAlive(object);
}

Ref<IChatTransport> Transport()
{
    return OnlineScreenServices::Chat();
}
} // namespace

void ChatLayout::CopyFrom(const Ref<ChatLayout>& other)
{
    panelRoot = other != nullptr ? other->panelRoot : nullptr;
    messageArea = other != nullptr ? other->messageArea : nullptr;
    inputField = other != nullptr ? other->inputField : nullptr;
    lineContainer = other != nullptr ? other->lineContainer : nullptr;
    toggleGraphic = other != nullptr ? other->toggleGraphic : nullptr;
}

void ChatInputPanel::ctor()
{
    MaxLines = 6;
    SendInterval = 1.0f;
    unreadColour = Color(1.0f, 0.8f, 0.2f, 1.0f);
    rememberedToggleColour = Color(1.0f, 1.0f, 1.0f, 1.0f);
    activeLayout = ChatLayout::New();
}

void ChatInputPanel::SetActive(const Ref<GameObject>& object, bool active)
{
    if (object != nullptr)
        object->SetActive(active);
}

void ChatInputPanel::Awake()
{
    // A later load of the menu scene brings a second panel with its interface, which is destroyed
    // at once: the first panel keeps the chat registrations.
    if (Ref<ChatInputPanel> first =
            scriptrt::Cast<ChatInputPanel>(Ref<System::Object>(OnlineServices::S().chat.object()));
        first != nullptr && first.get() != this && Alive(first.get()))
    {
        QuellinEngine::Object::Destroy(Ref<QuellinEngine::Object>(this));
        return;
    }
    // Kept across scene loads: by itself at the root, else with the interface root it lies in.
    if (get_transform()->get_parent() == nullptr)
        QuellinEngine::Object::DontDestroyOnLoad(Ref<QuellinEngine::Object>(get_gameObject()));
    if (menuLayout == nullptr || menuLayout->panelRoot == nullptr)
    {
        QuellinEngine::Object::Destroy(Ref<QuellinEngine::Object>(this));
        return;
    }
    if (activeLayout == nullptr)
        activeLayout = ChatLayout::New();
    SetUpLayout();
    OnlineServices::S().chat = Ref<IChatPanel>(this);
    KeypadServices::S().chatInput = Ref<IChatInputSubmitter>(this);
    // The lines the match manager hands this panel are masked by the chat word filter.
    ChatFilterAdapter::Install();
}

void ChatInputPanel::OnDestroy()
{
    if (OnlineServices::S().chat.object() == static_cast<System::Object*>(this))
        OnlineServices::S().chat = nullptr;
    if (KeypadServices::S().chatInput.object() == static_cast<System::Object*>(this))
        KeypadServices::S().chatInput = nullptr;
}

void ChatInputPanel::SetUpLayout()
{
    for (const Ref<ChatLayout>& layout : {menuLayout, battleLayout})
        if (layout != nullptr)
        {
            SetActive(layout->panelRoot, false);
            SetActive(layout->messageArea, false);
        }
    if (activeLayout == nullptr)
        activeLayout = ChatLayout::New();
    activeLayout->CopyFrom(PlatformModeHolder::get_Instance()->get_Mode() == PlatformMode::kMenu ? menuLayout
                                                                                                 : battleLayout);
    if (activeLayout->toggleGraphic != nullptr)
        rememberedToggleColour = activeLayout->toggleGraphic->get_color();
}

void ChatInputPanel::Update()
{
    if (activeLayout == nullptr || !Alive(activeLayout->panelRoot.get()) || !activeLayout->panelRoot->get_activeSelf())
        return;
    sendTimer += QuellinEngine::Time::get_deltaTime();
    if (expanded)
    {
        const bool typing = Transport()->get_OpponentTyping();
        if (typingIndicators != nullptr)
            for (int32_t i = 0; i < typingIndicators->get_Length(); ++i)
                SetActive((*typingIndicators)[i], typing);
        if (activeLayout->toggleGraphic != nullptr)
            activeLayout->toggleGraphic->set_color(rememberedToggleColour);
        return;
    }
    if (typingIndicators == nullptr)
        return;
    // Fewer than two indicators is a wiring fault: the index error says so.
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<GameObject> indicator = (*typingIndicators)[i];
        if (indicator != nullptr && indicator->get_activeSelf())
            indicator->SetActive(false);
    }
}

void ChatInputPanel::Show(bool show)
{
    if (show)
        SetUpLayout();
    SetActive(activeLayout->panelRoot, show);
    SetVisible(expanded);
    if (activeLayout->inputField != nullptr)
        activeLayout->inputField->set_text(String::Empty());
}

void ChatInputPanel::SetVisible(bool visible)
{
    expanded = visible;
    SetActive(activeLayout->messageArea, visible);
}

void ChatInputPanel::ToggleVisible()
{
    SetVisible(!expanded);
}

void ChatInputPanel::OnInputChanged(Ref<String> text)
{
    if (sendTimer >= SendInterval)
        Transport()->SendTyping(text != nullptr && text->get_Length() > 0);
    sendTimer = 0.0f;
}

void ChatInputPanel::SubmitInput()
{
    Ref<QuellinEngine::UI::InputField> field = activeLayout->inputField;
    Submit(field != nullptr ? field->get_text() : nullptr);
}

void ChatInputPanel::Submit(Ref<String> text)
{
    Ref<QuellinEngine::UI::InputField> field = activeLayout->inputField;
    Ref<QuellinEngine::UI::Text> placeholder =
        field != nullptr ? scriptrt::Cast<QuellinEngine::UI::Text>(field->get_placeholder()) : nullptr;
    if (text == nullptr || text->get_Length() == 0)
        return;
    if (placeholder != nullptr && String::Equals(text, placeholder->get_text()))
        return;
    Transport()->SendChatLine(text);
    if (field != nullptr)
        field->set_text(String::Empty());
}

Ref<String> ChatInputPanel::ColorToHex(Color32 colour)
{
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    const char16_t hex[6] = {kDigits[colour.r >> 4], kDigits[colour.r & 15], kDigits[colour.g >> 4],
                             kDigits[colour.g & 15], kDigits[colour.b >> 4], kDigits[colour.b & 15]};
    return String::FromUTF16(std::u16string_view(hex, 6));
}

Ref<String> ChatInputPanel::Neutralise(Ref<String> text)
{
    if (text == nullptr)
        return String::Empty();
    if (text->IndexOf(u'<') < 0)
        return text;
    // A tag needs "<" right before its name; the single angle quote looks alike and opens none.
    return text->Replace(u'<', u'\u2039');
}

Ref<String> ChatInputPanel::LineText(Color32 colour, Ref<String> nickname, Ref<String> text)
{
    Ref<String> open = String::Concat("<color=#"_s, ColorToHex(colour), ">"_s);
    return String::Concat(open, Neutralise(nickname), "</color>: "_s, Neutralise(text));
}

Color32 ChatInputPanel::PlayerColour(int32_t index)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state == nullptr || state->players == nullptr || index < 0 || index >= state->players->get_Count() ||
        state->players->get_Item(index) == nullptr)
        return Color32(255, 255, 255, 255);
    return Color32(state->players->get_Item(index)->colour);
}

void ChatInputPanel::AddLine(Ref<ChatEntry> entry)
{
    if (entry == nullptr)
        return;
    if (lines == nullptr)
        lines = Lines::New();
    Ref<Transform> container =
        activeLayout->lineContainer != nullptr ? activeLayout->lineContainer->get_transform() : Ref<Transform>();
    Ref<GameObject> line = QuellinEngine::Object::Instantiate(linePrefab, container, false);
    line->get_transform()->SetAsFirstSibling();
    line->SetActive(true);
    Ref<OnlinePlayerInfo> sender = entry->sender;
    Ref<QuellinEngine::UI::Text> label = line->GetComponentInChildren<QuellinEngine::UI::Text>(true);
    if (label != nullptr)
        label->set_text(LineText(PlayerColour(sender != nullptr ? sender->Index : -1),
                                 sender != nullptr ? sender->Nickname : nullptr, entry->text));
    lines->Add(line);
    if (lines->get_Count() >= MaxLines)
    {
        QuellinEngine::Object::Destroy(lines->get_Item(0));
        lines->RemoveAt(0);
    }
    if (!expanded && activeLayout->toggleGraphic != nullptr)
        activeLayout->toggleGraphic->set_color(unreadColour);
}

void ChatInputPanel::AddLine(Ref<String> text, Ref<String> nickname, bool local)
{
    Ref<ChatEntry> entry = ChatEntry::New();
    entry->text = text;
    // The match manager names the writer; the roster gives the player index behind the colour.
    Ref<BackendClient> client = BackendClient::get_Instance();
    if (client != nullptr && client->MatchPlayers != nullptr)
        for (int32_t i = 0; i < client->MatchPlayers->get_Count() && entry->sender == nullptr; ++i)
        {
            Ref<OnlinePlayerInfo> player = client->MatchPlayers->get_Item(i);
            if (player != nullptr && player->IsLocal == local && String::Equals(player->Nickname, nickname))
                entry->sender = player;
        }
    if (entry->sender == nullptr && client != nullptr && local)
        entry->sender = client->LocalPlayerInfo;
    if (entry->sender == nullptr)
    {
        entry->sender = OnlinePlayerInfo::New();
        entry->sender->Nickname = nickname;
    }
    AddLine(entry);
}

void ChatInputPanel::ClearLines()
{
    if (lines == nullptr || lines->get_Count() == 0)
        return;
    for (int32_t i = 0; i < lines->get_Count(); ++i)
        QuellinEngine::Object::Destroy(lines->get_Item(i));
    lines->Clear();
}

void ChatInputPanel::SelectInput(const Ref<ChatLayout>& layout)
{
    if (layout == nullptr || layout->inputField == nullptr)
        return;
    if (String::Equals(layout->inputField->get_text(),
                       OnlineScreenTerms::Translate(OnlineScreenTerms::ChatDefaultText())))
        layout->inputField->set_text(String::Empty());
}

void ChatInputPanel::OnMenuInputSelected()
{
    SelectInput(menuLayout);
}

void ChatInputPanel::OnHudInputSelected()
{
    SelectInput(battleLayout);
}

bool ChatInputPanel::IsChatInputOpen()
{
    for (const Ref<ChatLayout>& layout : {menuLayout, battleLayout})
        if (layout != nullptr && Alive(layout->panelRoot.get()) && layout->panelRoot->get_activeSelf())
            return true;
    return false;
}
} // namespace Game

SCRIPT_REFLECT(Game::ChatLayout, "Game", SCRIPT_FIELD(panelRoot), SCRIPT_FIELD(messageArea), SCRIPT_FIELD(inputField),
               SCRIPT_FIELD(lineContainer), SCRIPT_FIELD(toggleGraphic), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::ChatInputPanel, "Game", SCRIPT_FIELD(linePrefab), SCRIPT_FIELD(typingIndicators),
               SCRIPT_FIELD(unreadColour), SCRIPT_FIELD(menuLayout), SCRIPT_FIELD(battleLayout),
               SCRIPT_FIELD(activeLayout), SCRIPT_FIELD(MaxLines), SCRIPT_FIELD(lines), SCRIPT_FIELD(sendTimer),
               SCRIPT_FIELD(SendInterval), SCRIPT_FIELD(expanded), SCRIPT_FIELD(rememberedToggleColour),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(SetUpLayout), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(SetVisible), SCRIPT_METHOD(ToggleVisible), SCRIPT_METHOD(OnInputChanged),
               SCRIPT_METHOD(SubmitInput), SCRIPT_METHOD(Submit), SCRIPT_METHOD(ClearLines),
               SCRIPT_METHOD(OnMenuInputSelected), SCRIPT_METHOD(OnHudInputSelected), SCRIPT_METHOD(ColorToHex),
               SCRIPT_METHOD(LineText), SCRIPT_METHOD(Neutralise), SCRIPT_METHOD(PlayerColour),
               SCRIPT_METHOD(IsChatInputOpen), SCRIPT_METHOD(SubmitChatInput), SCRIPT_IMPLEMENTS(Game::IChatPanel),
               SCRIPT_IMPLEMENTS(Game::IChatInputSubmitter));
