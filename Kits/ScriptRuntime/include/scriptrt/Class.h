#pragma once
// Metadata records of the runtime: images, classes, fields, methods, properties and types.
// They are built by scriptrt::Initialize from the SCRIPT_REFLECT registrations and the core
// library, and are immutable afterwards (array classes and type objects are added on demand).
//
//   const Image* core = scriptrt::GetCorlibImage();                       // "mscorlib.dll"
//   const ClassInfo* k = scriptrt::ClassFromName(image, "Game", "Unit");  // "Outer/Inner" for nested
//   const MethodInfo* m = scriptrt::FindMethodWithFlags(k, "Fire", 0, kSearchInstanceOnly);
//   const FieldInfo* f = scriptrt::ClassGetFieldFromName(k, "hitPoints");  // f->offset counts the header
//   bool yes = scriptrt::IsSubclassOf(k, IDamageable::Class());             // interfaces included
#include <cstddef>
#include <cstdint>
#include <vector>

namespace System
{
class Object;
class Type;
class String;
} // namespace System

namespace scriptrt
{

struct ClassInfo;
struct Image;

// A pointer and a count over records owned by the runtime.
template<class T>
struct Span
{
    T* data = nullptr;
    uint32_t count = 0;
    T* begin() const { return data; }
    T* end() const { return data + count; }
    T& operator[](uint32_t i) const { return data[i]; }
};

// ECMA-335 element type codes.
enum TypeCode : uint8_t
{
    kTypeEnd = 0x00,
    kTypeVoid = 0x01,
    kTypeBoolean = 0x02,
    kTypeChar = 0x03,
    kTypeI1 = 0x04,
    kTypeU1 = 0x05,
    kTypeI2 = 0x06,
    kTypeU2 = 0x07,
    kTypeI4 = 0x08,
    kTypeU4 = 0x09,
    kTypeI8 = 0x0a,
    kTypeU8 = 0x0b,
    kTypeR4 = 0x0c,
    kTypeR8 = 0x0d,
    kTypeString = 0x0e,
    kTypePtr = 0x0f,
    kTypeByRef = 0x10,
    kTypeValueType = 0x11,
    kTypeClass = 0x12,
    kTypeVar = 0x13,
    kTypeArray = 0x14,
    kTypeGenericInst = 0x15,
    kTypeTypedByRef = 0x16,
    kTypeI = 0x18,
    kTypeU = 0x19,
    kTypeObject = 0x1c,
    kTypeSzArray = 0x1d,
    kTypeMVar = 0x1e,
};

// ECMA-335 type attribute flags (ClassGetFlags).
enum : uint32_t
{
    kTypeVisibilityMask = 0x7,
    kTypePublic = 0x1,
    kTypeNestedPublic = 0x2,
    kTypeNestedPrivate = 0x3,
    kTypeInterface = 0x20,
    kTypeAbstract = 0x80,
    kTypeSealed = 0x100,
    kTypeSerializable = 0x2000,
};
// ECMA-335 field attribute flags (FieldInfo::flags).
enum : uint16_t
{
    kFieldAccessMask = 0x7,
    kFieldPrivate = 0x1,
    kFieldFamily = 0x4,
    kFieldPublic = 0x6,
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldLiteral = 0x40,
    kFieldNotSerialized = 0x80,
    kFieldSpecialName = 0x200,
};
// ECMA-335 method attribute flags (MethodInfo::flags).
enum : uint16_t
{
    kMethodAccessMask = 0x7,
    kMethodPrivate = 0x1,
    kMethodPublic = 0x6,
    kMethodStatic = 0x10,
    kMethodVirtual = 0x40,
    kMethodAbstract = 0x400,
    kMethodSpecialName = 0x800,
};
// Method search flags (FindMethodWithFlags).
enum : int
{
    kSearchInstanceOnly = 1,
    kSearchStaticOnly = 2,
    kSearchNoParameters = 4,
    kSearchThisClassOnly = 8,
};

enum class ClassKind : uint8_t
{
    Class,
    Struct,
    Enum,
    Interface,
    Array,
    Delegate,
    String,
    Primitive
};

// A type as fields, parameters and return values carry it: a class and a by-reference flag.
struct TypeInfo
{
    const ClassInfo* klass = nullptr;
    uint8_t code = 0; // TypeCode
    bool byRef = false;
};

struct AttributeEntry
{
    const ClassInfo* (*klass)() = nullptr;
    System::Object* (*make)() = nullptr; // builds the instance on first request
    System::Object* instance = nullptr;  // uncollectable once built
};

struct FieldInfo
{
    const char* name = nullptr;
    const ClassInfo* parent = nullptr;
    const TypeInfo* type = nullptr;
    int32_t offset = 0; // from the object start, header included
    uint16_t flags = 0;
    uint32_t size = 0; // bytes the field takes in the object
    Span<AttributeEntry> attributes;
    void* (*staticAddress)() = nullptr; // static fields
    bool IsStatic() const { return flags & kFieldStatic; }
};

namespace detail
{
// The identity of a C++ member function or function: one object per member, shared by its method
// record and every delegate bound to it, so a delegate made through reflection and one bound in
// code compare equal. (Never a code address: identical-code folding can merge those.)
template<auto M>
struct MemberIdentity
{
    static constexpr char id = 0;
};
} // namespace detail

struct MethodInfo
{
    const char* name = nullptr;
    const ClassInfo* klass = nullptr;
    uint16_t flags = 0;
    bool genericDefinition = false; // a generic method that is not a constructed instance
    bool genericInstance = false;
    Span<const TypeInfo*> parameters;
    const TypeInfo* returnType = nullptr;
    Span<AttributeEntry> attributes;
    // Invocation entry points (filled by the invoker layer).
    void* invokeRaw = nullptr;
    void* invokeBoxed = nullptr;    // a BoxedEntry (Invoke.h): the boxed invoker and a typed entry
    const void* identity = nullptr; // unique per registered C++ member
    bool IsStatic() const { return flags & kMethodStatic; }
    uint32_t ParamCount() const { return parameters.count; }
};

struct PropertyInfo
{
    const char* name = nullptr;
    const ClassInfo* klass = nullptr;
    const MethodInfo* getter = nullptr;
    const MethodInfo* setter = nullptr;
};

struct InterfaceEntry
{
    const ClassInfo* iface = nullptr;
    int32_t offset = 0; // of the interface subobject in the object
    uint32_t size = 0;
    bool direct = false; // declared by this class (not inherited)
};

struct EnumValue
{
    const char* name;
    int64_t value;
};

// Operations of a value type, used by boxes.
struct ValueOps
{
    System::String* (*toString)(const ClassInfo* klass, const void* value) = nullptr;
    bool (*equals)(const ClassInfo* klass, const void* a, const void* b) = nullptr;
    int32_t (*hash)(const ClassInfo* klass, const void* value) = nullptr;
};

struct Image
{
    const char* name = nullptr;         // "mscorlib.dll"
    const char* assemblyName = nullptr; // "mscorlib"
};

struct ClassInfo
{
    constexpr ClassInfo() = default;
    ClassInfo(const ClassInfo&) = delete;

    const char* name = nullptr;
    const char* nameSpace = "";
    const char* fullName = nullptr; // "Ns.Outer/Inner"
    const Image* image = nullptr;
    const ClassInfo* parent = nullptr;
    const ClassInfo* declaringType = nullptr;
    Span<const ClassInfo*> nested;

    ClassKind kind = ClassKind::Class;
    uint8_t typeCode = kTypeClass;
    uint32_t flags = 0; // ECMA type attributes
    bool built = false; // filled by its builder
    bool genericDefinition = false;
    bool inflated = false;    // a constructed generic class
    bool pointerFree = false; // instances hold no managed references
    bool hasFinalizer = false;
    bool isEngineObjectRoot = false;

    uint32_t instanceSize = 0; // bytes of an instance, header included (values: boxed size)
    uint32_t valueSize = 0;    // value types: bytes of the raw value
    uint32_t valueAlign = 0;
    uint32_t elementSize = 0;                // bytes of one element when stored in an array
    const ClassInfo* elementClass = nullptr; // arrays
    uint8_t rank = 0;                        // arrays: 1..3
    const ClassInfo* genericDefinitionClass = nullptr;
    Span<const ClassInfo*> genericArguments;

    Span<FieldInfo> fields;   // declared only, in declaration order
    Span<MethodInfo> methods; // declared only, in order
    Span<PropertyInfo> properties;
    Span<InterfaceEntry> interfaces; // all, own and inherited
    Span<AttributeEntry> attributes;
    Span<EnumValue> enumValues;
    const TypeInfo* enumBaseType = nullptr;

    // Supertype display: ancestors[i] is the ancestor at depth i (root 0, this class at depth).
    uint32_t depth = 0;
    Span<const ClassInfo*> ancestors;

    void (*rawConstruct)(void* memory) = nullptr; // value-initialises the C++ object
    void (*ctor)(System::Object* self) = nullptr; // own parameterless managed constructor
    ValueOps valueOps;

    TypeInfo type; // this class as a type
    TypeInfo byRefType;
    mutable const ClassInfo* arrayClasses[3] = {}; // rank 1..3, made on demand
    mutable System::Type* typeObject = nullptr;
    // Delegate classes: a new delegate calling `method` on `target` through its raw invoker.
    System::Object* (*delegateFromMethod)(System::Object* target, const MethodInfo* method) = nullptr;

    // Layout check result (empty when the registered fields tile the object).
    const char* layoutProblem = nullptr;

    bool IsValueType() const
    {
        return kind == ClassKind::Struct || kind == ClassKind::Enum || kind == ClassKind::Primitive;
    }
    bool IsInterface() const { return kind == ClassKind::Interface; }
    bool IsEnum() const { return kind == ClassKind::Enum; }
    bool IsArray() const { return kind == ClassKind::Array; }
};

// ---- Start-up ----------------------------------------------------------------------------
// Initialises the collector (when needed) and builds every registered class. False, with a log
// line per problem, when a registration is inconsistent (missing base registration, duplicate name).
bool Initialize();
bool IsInitialized();
// Marks the runtime stopped: pending finalisers are dropped from now on.
void Shutdown();

// ---- Images and classes ------------------------------------------------------------------
const Image* GetCorlibImage();
// By image name: "QuellinEngine" also matches "QuellinEngine.dll".
const Image* ImageFromName(const char* name);
const ClassInfo* ClassFromName(const Image* image, const char* nameSpace, const char* name);
// Every class of every image, in registration order.
Span<const ClassInfo* const> AllClasses();
// Every image, in the order their first class registered (the core library's first).
std::vector<const Image*> AllImages();

bool IsSubclassOf(const ClassInfo* klass, const ClassInfo* other); // same, derived or implementing
// A closed System.Nullable`1 (boxes to null or to its underlying value).
bool IsNullableClass(const ClassInfo* klass);
bool HasParent(const ClassInfo* klass, const ClassInfo* other); // other is a proper ancestor
const ClassInfo* FirstNonGenericBase(const ClassInfo* klass, const ClassInfo* stop);
bool ClassHasAttribute(const ClassInfo* klass, const ClassInfo* attribute);
System::Object* ClassGetAttribute(const ClassInfo* klass, const ClassInfo* attribute);
// Every attribute of the class itself that is (or derives from) `attribute`, in declaration order;
// writes at most `capacity` and returns how many there are.
uint32_t ClassGetAttributes(const ClassInfo* klass, const ClassInfo* attribute, System::Object** out,
                            uint32_t capacity);

// ---- Fields, methods, attributes ---------------------------------------------------------
const FieldInfo* ClassGetFieldFromName(const ClassInfo* klass, const char* name); // through bases
const MethodInfo* FindMethodWithFlags(const ClassInfo* klass, const char* name, int paramCount, int flags);
const MethodInfo* FindMethodInHierarchy(const ClassInfo* klass, const char* name, int flags);
const MethodInfo* FindMethodUpwards(const char* name, const ClassInfo* klass, const ClassInfo* stop);
const PropertyInfo* ClassGetProperty(const ClassInfo* klass, const char* name); // through bases
bool FieldHasAttribute(const FieldInfo* field, const ClassInfo* attribute);
bool MethodHasAttribute(const MethodInfo* method, const ClassInfo* attribute);
System::Object* FieldGetAttribute(const FieldInfo* field, const ClassInfo* attribute);
// Every attribute of the field that is (or derives from) `attribute`, in declaration order; writes
// at most `capacity` and returns how many there are.
uint32_t FieldGetAttributes(const FieldInfo* field, const ClassInfo* attribute, System::Object** out,
                            uint32_t capacity);

// ---- Types and arrays ---------------------------------------------------------------------
// The array class of `element` with rank 1..3 (made once, then shared).
const ClassInfo* ArrayClassGet(const ClassInfo* element, int rank);
// The class, or the element class for array types.
const ClassInfo* TypeGetClassOrElementClass(const TypeInfo* type);
// "System.Int32", "Ns.Outer/Inner", "System.Single[]", "System.Int32&".
const char* ClassGetFullName(const ClassInfo* klass);
System::Type* ClassGetTypeObject(const ClassInfo* klass);
const ClassInfo* ClassFromTypeObject(const System::Object* typeObject);
// The enumerator name for a value, or null.
const char* EnumNameOf(const ClassInfo* enumClass, int64_t value);

// ---- Core classes --------------------------------------------------------------------------
struct CoreClasses
{
    const ClassInfo *object, *valueType, *enumClass, *string, *array, *type, *attribute, *voidClass;
    const ClassInfo *boolean, *charClass, *sbyte, *byte, *int16, *uint16, *int32, *uint32, *int64, *uint64;
    const ClassInfo *single, *doubleClass, *intPtr, *uintPtr;
};
const CoreClasses& Core();

} // namespace scriptrt
