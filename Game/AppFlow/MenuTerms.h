#pragma once
// MenuTerms: the terms of the menus' own texts and their translation in the current language
// through the localization package (the English text when the language lacks the term, the term
// itself when no language file has it).
//
//     label->set_text(MenuTerms::Translate(MenuTerms::QuitTitle()));
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class MenuTerms : public System::Object
{
    SCRIPT_CLASS(MenuTerms, System::Object);

public:
    // Null for a null term.
    static Ref<System::String> Translate(Ref<System::String> term);

    static Ref<System::String> ConfirmLabel();
    static Ref<System::String> CancelLabel();
    static Ref<System::String> QuitTitle();
    static Ref<System::String> QuitQuestion();
    static Ref<System::String> QuitConfirm();
    static Ref<System::String> QuitCancel();
    static Ref<System::String> OnlineHint();
    static Ref<System::String> LockedPrefix();
    static Ref<System::String> EmptySlot();
    static Ref<System::String> SlotsStartTitle();
    static Ref<System::String> SlotsLoadTitle();
    static Ref<System::String> VersusSlotsTitle();
};
} // namespace Game
