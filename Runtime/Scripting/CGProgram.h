#pragma once
// CGProgram: a legacy asset class, registered so that stored files holding one still load. It is
// a text asset in everything it stores ("m_Script", "m_PathName"); the two strings of its own
// exist only at run time and nothing fills them.
//
//     CGProgram* legacy = ...;                      // loaded from an old file
//     const EngineString& text = legacy->GetScript();

#include "Runtime/Scripting/TextAsset.h"

class CGProgram : public TextAsset
{
    QUELLIN_OBJECT_CLASS(CGProgram, TextAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    CGProgram(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CGProgram() override;

    // Its own second string (always empty), where a text asset answers a shared empty one.
    const EngineString& GetScriptClassName() const override { return m_Compiled; }

private:
    EngineString m_Source;
    EngineString m_Compiled;
};

void RegisterClass_CGProgram();
