#pragma once
// The process-wide tables the layout-tolerant reads consult: old field names and type converters.
// Class registration code fills them at start-up; reads (on any thread) only look them up.
//
//     // "m_Position" was stored before the field became "m_AnchoredPosition":
//     RegisterAllowNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
//
//     // a field stored as "SInt16" that the running code reads as "int":
//     void ConvertSInt16ToInt(void* data, TypeTreeReadTransfer& transfer)
//     {
//         int16_t stored;
//         transfer.TransferBasicData(stored);       // the stored field's bytes, byte order handled
//         *static_cast<int32_t*>(data) = stored;
//     }
//     RegisterConverter("SInt16", "int", ConvertSInt16ToInt);
//
// The tables are created by the static initialisation registry (label Serialization), or on first
// registration if that comes earlier, and freed by its clean-up.

#include <set>
#include <string>

class TypeTreeReadTransfer;

// Reads the current stored field (the transfer's top entry) into `data`, whose running type differs.
typedef void ConversionFunction(void* data, TypeTreeReadTransfer& transfer);

// A type-tree read of `typeName` accepts a stored field named `oldName` for the field `newName`.
void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName);
// The old names of (type name, current field name), in the set's order; null when none.
const std::set<std::string>* FindAllowNameConversions(const char* typeName, const char* newName);

// A stored field of type `storedType` is read into a running field of type `runningType` by `function`.
void RegisterConverter(const char* storedType, const char* runningType, ConversionFunction* function);
void UnregisterConverter(const char* storedType, const char* runningType);
// Empties the converter registry (the old field names stay).
void ClearConverters();
// Null when none is registered.
ConversionFunction* FindConverter(const char* storedType, const char* runningType);
