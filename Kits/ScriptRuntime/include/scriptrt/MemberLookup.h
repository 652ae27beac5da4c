#pragma once
// Looking up classes and members by their signature text, the form lists of class-library members
// and internal calls are written in.
//
//   const ClassInfo* k = scriptrt::ClassFromSignatureName("System.Collections.Generic.List`1");
//   const MethodInfo* m = scriptrt::FindMethodBySignature(stringClass, "Split",
//                                                         "System.Char[],System.StringSplitOptions");
//   bool known = scriptrt::ResolveMemberSignature("System.String::get_Length()");
//
// Type texts: "Ns.Name", nested classes "Ns.Outer/Inner", arrays "T[]" and "T[,]", by-reference
// "T&", closed generics "Ns.Name`2<A,B>", and "!0", "!1"... for the generic arguments of the class
// that declares the member. Constructors are ".ctor". The members of a generic class are looked up
// in its closed types, so only closed types that exist in the program can answer.
#include <string_view>

#include "scriptrt/Class.h"

namespace scriptrt
{

// A class by full name with arity; a generic class gives its definition. Null when unknown.
const ClassInfo* ClassFromSignatureName(std::string_view name);

// Whether `type` is the type written as `text`; "!N" refers to the generic arguments of `owner`.
bool TypeMatchesSignatureName(const TypeInfo* type, std::string_view text, const ClassInfo* owner);

// A method (".ctor" for constructors) of `klass` or a base whose parameter types are written
// `parameters`, comma-separated ("" for none). For a generic definition, the first closed type
// that has it answers.
const MethodInfo* FindMethodBySignature(const ClassInfo* klass, std::string_view name, std::string_view parameters);

// A generic method definition of `klass` or a base with that name.
const MethodInfo* FindGenericMethodDefinition(const ClassInfo* klass, std::string_view name);

// A field of `klass` or a base, in the class itself or (for a generic definition) a closed type.
const FieldInfo* FindFieldBySignature(const ClassInfo* klass, std::string_view name);

// A whole member text: "Ns.Class" (a class), "Ns.Class::Field", "Ns.Class::Method(A,B)" (accessors
// of properties are methods: "get_Length()"), "Ns.Class::Method`1" (a generic method by name).
// The generic method's arity is not recorded by the runtime, so only the name is checked.
bool ResolveMemberSignature(std::string_view text);

} // namespace scriptrt
