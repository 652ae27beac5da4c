#pragma once
// TextAsset: an imported text or block of bytes (data tables, JSON files ...) that scripts read,
// and the base of the script asset, which keeps its source text here. Class id 49. The text is
// kept exactly as stored: it may hold any bytes, zeros included.
//
//     TextAsset* table = ...;                         // loaded from a file
//     const EngineString& text = table->GetScript();   // "m_Script"
//     table->SetScriptDontDirty(EngineString("..."));

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Strings/EngineString.h"

class TextAsset : public NamedObject
{
    QUELLIN_OBJECT_CLASS(TextAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    TextAsset(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TextAsset() override;

    void AwakeAfterLoad(int32_t mode) override {}

    // Replaces the text; always succeeds.
    virtual bool SetScriptDontDirty(const EngineString& text);
    // The same; the flag is accepted for callers that mark the asset changed.
    virtual bool SetScript(const EngineString& text, bool markChanged);
    // The script class a script asset stands for; empty for a plain text asset.
    virtual const EngineString& GetScriptClassName() const;

    const EngineString& GetScript() const { return m_Script; }
    const EngineString& GetPathName() const { return m_PathName; }
    void SetPathName(const EngineString& path) { m_PathName = path; }

private:
    EngineString m_PathName;
    EngineString m_Script;
};

void RegisterClass_TextAsset();
