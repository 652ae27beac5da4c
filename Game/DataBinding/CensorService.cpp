#include "Game/DataBinding/CensorService.h"

#include "Generated/DataBindingTexts.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/TextAsset.h"
#include "scriptrt/IO.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void CensorService::ctor()
{
    wordListPath = DataBindingTexts::CensorWordListResource();
}

void CensorService::Awake()
{
    BoundBehaviour::Awake();
    Ref<QuellinEngine::TextAsset> asset = QuellinEngine::Resources::Load<QuellinEngine::TextAsset>(wordListPath);
    if (asset == nullptr)
        scriptrt::Throw(System::IO::FileNotFoundException::New(DataBindingTexts::CensorMissingList(), wordListPath));
    words = MaskedWordList::Parse(asset->get_text());
}

Ref<String> CensorService::Censor(Ref<String> text)
{
    if (text == nullptr)
        scriptrt::Throw(System::ArgumentNullException::New("text"_s));
    return words == nullptr ? text : words->Censor(text);
}

bool CensorService::IsClean(Ref<String> text)
{
    if (words == nullptr)
        return true;
    return words->IsClean(text);
}
} // namespace Game

SCRIPT_REFLECT(Game::CensorService, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Services/CensorService"_s),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake), SCRIPT_PRIVATE_FIELD(wordListPath),
               SCRIPT_PRIVATE_FIELD(words, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(enabled), SCRIPT_METHOD(Censor),
               SCRIPT_METHOD(IsClean), SCRIPT_METHOD(Mask), SCRIPT_PROPERTY(Words), SCRIPT_PROPERTY(Enabled));
