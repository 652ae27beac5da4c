#include "Game/DataBinding/ChatWordFilter.h"

#include "Generated/DataBindingTexts.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/TextAsset.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void ChatWordFilter::ctor()
{
    resourcePath = DataBindingTexts::ChatWordListResource();
    enabled = true;
}

void ChatWordFilter::Awake()
{
    Ref<QuellinEngine::TextAsset> asset = QuellinEngine::Resources::Load<QuellinEngine::TextAsset>(resourcePath);
    if (asset == nullptr)
    {
        enabled = false;
        return;
    }
    words = MaskedWordList::Parse(asset->get_text());
}

Ref<String> ChatWordFilter::Censor(Ref<String> text)
{
    if (text == nullptr)
        scriptrt::Throw(System::ArgumentNullException::New("text"_s));
    return words == nullptr ? text : words->Censor(text);
}

bool ChatWordFilter::IsClean(Ref<String> text)
{
    if (words == nullptr)
        return true;
    return words->IsClean(text);
}
} // namespace Game

SCRIPT_REFLECT(Game::ChatWordFilter, "Game", SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake),
               SCRIPT_PRIVATE_FIELD(resourcePath), SCRIPT_PRIVATE_FIELD(words, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(enabled), SCRIPT_METHOD(Censor), SCRIPT_METHOD(IsClean), SCRIPT_METHOD(Mask),
               SCRIPT_PROPERTY(Words), SCRIPT_PROPERTY(Enabled));
