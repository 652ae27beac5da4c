#pragma once
// CensorService: the menus' check of texts the player types (room names, player names) against
// the game's list of forbidden words, found through the service container:
//
//     Ref<CensorService> censor = ServiceContainer::Resolve<CensorService>();
//     if (!censor->IsClean(name)) ...           // or show censor->Censor(name)
//
// It loads its word list (the text asset at WordListPath) when it wakes; a missing list raises
// FileNotFoundException from the wake-up. Until a list is loaded (or after a missing one) there
// are no words: Censor returns the text unchanged and IsClean answers true. The masking rules are
// MaskedWordList's, shared with the chat's ChatWordFilter. Enabled is kept for views; the
// service's own operations do not read it.
#include "Game/DataBinding/BoundBehaviour.h"
#include "Game/DataBinding/MaskedWordList.h"

namespace Game
{
class CensorService : public BoundBehaviour
{
    SCRIPT_CLASS(CensorService, BoundBehaviour);

public:
    void ctor();
    void Awake();

    Ref<System::String> Censor(Ref<System::String> text);
    bool IsClean(Ref<System::String> text);
    static Ref<System::String> Mask(Ref<System::String> word) { return MaskedWordList::Mask(word); }

    // Setting the words compiles them at once (invalid expressions are left out, one error each).
    Ref<MaskedWordList::Words> get_Words() { return words == nullptr ? nullptr : words->get_Words(); }
    void set_Words(Ref<MaskedWordList::Words> value)
    {
        words = value == nullptr ? nullptr : MaskedWordList::Make(value);
    }
    bool get_Enabled() { return enabled; }
    void set_Enabled(bool value) { enabled = value; }
    Ref<System::String> get_WordListPath() { return wordListPath; }

private:
    Ref<System::String> wordListPath;
    Ref<MaskedWordList> words;
    bool enabled;
};
} // namespace Game
