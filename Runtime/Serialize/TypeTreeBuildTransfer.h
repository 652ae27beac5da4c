#pragma once
// TypeTreeBuildTransfer: runs a class's transfer function over a live object and records every
// visited field as a TypeTree node (name, type name, byte size, meta flags, running index) and,
// where the field lies inside the object, its byte offset.
//
//     TypeTree tree;
//     GenerateTypeTree(*ship, tree, 0);                       // root "Base" of type "Ship"
//                                                             // (Runtime/Persistence/ObjectTypeTree.h)
//     TypeTreeIterator speed = tree.Root().FindByPath("m_Speed");
//     int32_t offset = speed.ByteOffset();                    // where m_Speed lies in Ship
//
// A value that is not an engine object is described the same way:
//
//     TypeTreeBuildTransfer transfer(tree, 0);
//     transfer.Transfer(waypoint, "Base");
//
// Sizes add up from the leaves; a node holding an array has byte size -1. Align() marks the last
// closed field with 0x4000 and the open node with 0x8000, which then rises to every ancestor.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeBuildTransfer : public TransferBase
{
public:
    // Appends to `tree`, which must be a single root (the first BeginTransfer names it).
    TypeTreeBuildTransfer(TypeTree& tree, uint32_t flags);

    // The memory of the object described (offsets are recorded for fields inside it) and of its
    // script instance (offsets recorded with bit 31).
    void SetObjectMemory(const void* base, int32_t size);
    void SetInstanceMemory(const void* base, int32_t size);

    // Whether the root has been opened (an object whose class has no transfer function opens none).
    bool HasOpenedRoot() const { return m_IndexCounter > 0; }
    TypeTree& GetTypeTree() { return m_Tree; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    template<class T>
    void TransferBasicData(T& data)
    {
        m_Tree.GetNode(TypeTreeIterator(&m_Tree, m_Open.back().node)).m_ByteSize = static_cast<int32_t>(sizeof(T));
    }

    // Containers describe one element under "Array": "size" ("int") and "data".
    template<class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename SerializeContainerTraits<Container>::value_type Element;
        BeginArrayTransfer("Array", "Array", metaFlags);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }
    template<class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginArrayTransfer("Array", "Array", metaFlags);
        std::pair<typename Map::key_type, typename Map::mapped_type> element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    // "TypelessData": an array of "UInt8" followed by alignment; the raw bytes add no node.
    void TransferTypelessData(uint32_t& byteCount, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void TransferTypelessDataBytes(uint32_t byteCount, void* data) {}
    void ReadArrayData(uint32_t byteCount, void* destination) {}
    void WriteArrayData(uint32_t byteCount, const void* source) {}
    // "StreamingInfo": "offset", "size" ("unsigned int") and "path" ("string").
    void TransferStreamingInfo(StreamingInfo& info, const char* name);

    // The root of an engine object: "Base" of the object's class name (IMPLEMENT_OBJECT_SERIALIZE).
    template<class T>
    void TransferObject(T& object)
    {
        BeginTransfer("Base", object.GetType()->className, &object, kNoTransferFlags);
        object.Transfer(*this);
        EndTransfer();
    }
    // The whole layout of an engine object: its class's transfer function over its memory
    // (offsets recorded), or only the root when the class stores nothing of its own. The object
    // is any class of the object model (its type record gives the size and class name).
    template<class T>
    void DescribeObject(T& object)
    {
        const auto* type = object.GetType();
        SetObjectMemory(&object, type->size);
        object.VirtualRedirectTransfer(*this);
        if (!HasOpenedRoot())
        {
            // A class that stores nothing of its own still has its root.
            BeginTransfer("Base", type->className, &object, kNoTransferFlags);
            EndTransfer();
        }
    }

    void BeginTransfer(const char* name, const char* typeName, const void* storage, TransferMetaFlags metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, TransferMetaFlags metaFlags);
    void EndArrayTransfer();
    void Align();
    void SetVersion(int version);

private:
    struct OpenNode
    {
        uint32_t node;
        int32_t lastChild; // -1 until a child is closed
    };

    TypeTreeNode& Node(uint32_t index) { return m_Tree.GetNode(TypeTreeIterator(&m_Tree, index)); }

    TypeTree& m_Tree;
    dynamic_array<OpenNode> m_Open; // the open nodes, root first; the last is current
    const uint8_t* m_ObjectBase;
    int32_t m_ObjectSize;
    const uint8_t* m_InstanceBase;
    int32_t m_InstanceSize;
    int32_t m_IndexCounter;
};
