#pragma once
// NamedObject: base of the assets that carry a name of their own (textures, meshes, materials,
// clips, fonts ...); class id 130, abstract. The name is a SharedConstString: a name found in the
// common-string block is shared from there, any other is a reference-counted copy.
//
//     texture->SetName("Hull");          // copied with the object's memory label
//     const char* name = texture->GetName();

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Core/Strings/SharedConstString.h"

class NamedObject : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(NamedObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    NamedObject(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NamedObject() override;

    const char* GetName() const override { return m_Name.c_str(); }
    // Stores the text (with the object's memory label) unless it equals the current name.
    void SetName(const char* name) override;
    const SharedConstString& GetNameString() const { return m_Name; }

private:
    template<bool kSwap>
    void ReadName(BinaryReadTransfer<kSwap>& transfer);
    void AssignName(const char* name, MemLabelIdentifier label);

    SharedConstString m_Name;
    size_t m_NameLength = 0;        // characters of m_Name, kept so that reads need not count them
    bool m_NameReadInPlace = false; // m_Name is a copy of label String longer than any common string
};

void RegisterClass_NamedObject();
