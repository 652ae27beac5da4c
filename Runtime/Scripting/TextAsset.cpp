#include "Runtime/Scripting/TextAsset.h"

#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(TextAsset, 49, "")

TextAsset::TextAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

TextAsset::~TextAsset()
{
}

bool TextAsset::SetScriptDontDirty(const EngineString& text)
{
    m_Script = text;
    return true;
}

bool TextAsset::SetScript(const EngineString& text, bool)
{
    return SetScriptDontDirty(text);
}

const EngineString& TextAsset::GetScriptClassName() const
{
    static const EngineString s_Empty;
    return s_Empty;
}

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return; // text only: no references
    else
    {
        // Imported bytes need not be valid UTF-8.
        transfer.Transfer(m_Script, "m_Script", kHideInEditorMask | kDontValidateUTF8Flag);
        transfer.Transfer(m_PathName, "m_PathName", kHideInEditorMask);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(TextAsset)
