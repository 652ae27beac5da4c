// The class registry: registrations, the builder, start-up linking, images and name lookups.
//
// [SECTION] Registrars and images
// [SECTION] The builder
// [SECTION] Linking (parents, display, interfaces, types, layout)
// [SECTION] Initialize and lookups
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Internal.h"
#include "scriptrt/ClassLayout.h"
#include "scriptrt/GC.h"
#include "scriptrt/Log.h"
#include "scriptrt/Reflect.h"

namespace scriptrt
{

// ============================================================================================
// [SECTION] Registrars and images
// ============================================================================================

namespace
{

constinit Registrar* g_registrars = nullptr;
constinit detail::EnumRegistrar* g_enumRegistrars = nullptr;
// Read by threads that ask whether there is a runtime to attach to before deciding to.
std::atomic<bool> g_initialized{false};

struct ImageRecord
{
    Image image;
    std::unordered_map<std::string, const ClassInfo*> classes; // "Ns.Outer/Inner"
};

// Immortal registry state (malloc memory; never destroyed).
struct RegistryState
{
    std::vector<ImageRecord*> images;
    std::vector<const ClassInfo*> classes;
    std::vector<ClassInfo*> pendingLink; // built, not yet linked
};
RegistryState& State()
{
    static RegistryState* s = new RegistryState;
    return *s;
}

char* Dup(const std::string& s)
{
    char* out = static_cast<char*>(malloc(s.size() + 1));
    memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

template<class T>
Span<T> ToSpan(const std::vector<T>& v)
{
    Span<T> s;
    if (v.empty())
        return s;
    s.data = static_cast<T*>(malloc(sizeof(T) * v.size()));
    for (size_t i = 0; i < v.size(); ++i)
        new (&s.data[i]) T(v[i]);
    s.count = uint32_t(v.size());
    return s;
}

} // namespace

Registrar::Registrar(ClassInfo* k, void (*b)(ClassBuilder&), const char* i)
    : klass(k), build(b), image(i), next(g_registrars)
{
    g_registrars = this;
}

namespace detail
{
EnumRegistrar::EnumRegistrar(const ClassInfo* (*g)()) : get(g), next(g_enumRegistrars)
{
    g_enumRegistrars = this;
}
} // namespace detail

std::recursive_mutex& internal::MetadataMutex()
{
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}

const Image* internal::FindOrCreateImage(const char* name)
{
    std::lock_guard lock(MetadataMutex());
    for (ImageRecord* r : State().images)
        if (strcmp(r->image.name, name) == 0)
            return &r->image;
    auto* r = new ImageRecord;
    std::string n = name;
    r->image.name = Dup(n);
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".dll") == 0)
        n.resize(n.size() - 4);
    r->image.assemblyName = Dup(n);
    State().images.push_back(r);
    return &r->image;
}

std::vector<const Image*> AllImages()
{
    GetCorlibImage();
    std::lock_guard lock(internal::MetadataMutex());
    std::vector<const Image*> images;
    // The core library first, as the class library's domain lists it.
    images.push_back(GetCorlibImage());
    for (ImageRecord* r : State().images)
        if (&r->image != images.front())
            images.push_back(&r->image);
    return images;
}

const Image* GetCorlibImage()
{
    static const Image* corlib = internal::FindOrCreateImage("mscorlib.dll");
    return corlib;
}

const Image* ImageFromName(const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard lock(internal::MetadataMutex());
    for (ImageRecord* r : State().images)
        if (strcmp(r->image.name, name) == 0 || strcmp(r->image.assemblyName, name) == 0)
            return &r->image;
    return nullptr;
}

// ============================================================================================
// [SECTION] The builder
// ============================================================================================

namespace
{

uint8_t TypeCodeFor(const ClassInfo* k);

struct PendingField
{
    FieldInfo info;
    TypeGetter type;
    std::vector<AttributeEntry> attributes;
};
struct PendingMethod
{
    MethodInfo info;
    std::vector<TypeGetter> params;
    TypeGetter returnType;
    std::vector<AttributeEntry> attributes;
};
struct PendingProperty
{
    const char* name;
    const char* getter;
    const char* setter;
};
struct PendingInterface
{
    ClassGetter iface;
    int32_t offset;
    uint32_t size;
};

// What a builder leaves for the link step.
struct PendingClass
{
    ClassGetter parent = nullptr;
    ClassGetter declaring = nullptr;
    std::vector<PendingField> fields;
    std::vector<PendingMethod> methods;
    std::vector<PendingProperty> properties;
    std::vector<PendingInterface> interfaces;
    uint32_t cppSize = 0, cppAlign = 0;
    bool isAbstract = false, isFinal = false;
};
std::unordered_map<const ClassInfo*, PendingClass*>& Pending()
{
    static auto* p = new std::unordered_map<const ClassInfo*, PendingClass*>;
    return *p;
}

bool g_registrationFailed = false;

AttributeEntry ToAttribute(const Extra& e)
{
    return AttributeEntry{e.klass, e.make, nullptr};
}

class Builder final : public ClassBuilder
{
public:
    Builder(ClassInfo* klass, const char* image) : k_(klass), image_(image) {}

    void Begin(const Shape& s) override
    {
        std::string name = s.name;
        if (auto pos = name.rfind("::"); pos != std::string::npos)
            name = name.substr(pos + 2);
        k_->name = Dup(name);
        k_->nameSpace = s.nameSpace ? Dup(s.nameSpace) : "";
        k_->image = internal::FindOrCreateImage(s.image ? s.image : image_);
        k_->kind = s.kind;
        k_->rawConstruct = s.rawConstruct;
        p_ = new PendingClass;
        p_->parent = s.parent;
        p_->cppSize = s.size;
        p_->cppAlign = s.align;
        p_->isAbstract = s.isAbstract;
        p_->isFinal = s.isFinal;
        if (s.kind == ClassKind::Struct || s.kind == ClassKind::Primitive || s.kind == ClassKind::Enum)
        {
            k_->pointerFree = s.kind != ClassKind::Struct;
            k_->valueSize = s.size;
            k_->valueAlign = s.align;
            k_->instanceSize = 16 + ((s.size + 7) & ~7u);
            k_->elementSize = s.size;
        }
        else if (s.kind != ClassKind::Interface)
        {
            k_->instanceSize = s.size;
            k_->elementSize = sizeof(void*);
        }
        else
        {
            k_->elementSize = sizeof(void*);
        }
    }

    void AddField(const char* name, uint16_t flags, int32_t offset, uint32_t size, TypeGetter type,
                  void* (*staticAddress)(), const Extra* extras, int count) override
    {
        PendingField f;
        f.info.name = name;
        f.info.parent = k_;
        f.info.offset = offset;
        f.info.size = size;
        f.info.flags = flags;
        f.info.staticAddress = staticAddress;
        f.type = type;
        for (int i = 0; i < count; ++i)
        {
            if (extras[i].kind == Extra::kAttribute)
                f.attributes.push_back(ToAttribute(extras[i]));
            else if (extras[i].kind == Extra::kFlags)
                f.info.flags |= uint16_t(extras[i].flags);
        }
        p_->fields.push_back(std::move(f));
    }

    void AddMethod(const char* name, uint16_t flags, const TypeGetter* params, int paramCount, TypeGetter returnType,
                   const void* identity, bool genericDefinition, bool genericInstance, const Extra* extras,
                   int count) override
    {
        PendingMethod m;
        m.info.name = name;
        m.info.klass = k_;
        m.info.flags = flags;
        m.info.genericDefinition = genericDefinition;
        m.info.genericInstance = genericInstance;
        m.info.identity = identity;
        m.params.assign(params, params + paramCount);
        m.returnType = returnType;
        for (int i = 0; i < count; ++i)
            if (extras[i].kind == Extra::kAttribute)
                m.attributes.push_back(ToAttribute(extras[i]));
        p_->methods.push_back(std::move(m));
    }

    void SetInvokers(void* raw, void* boxed) override
    {
        if (p_->methods.empty())
            return;
        p_->methods.back().info.invokeRaw = raw;
        p_->methods.back().info.invokeBoxed = boxed;
    }

    bool HasMethod(const char* name) override
    {
        for (const PendingMethod& m : p_->methods)
            if (strcmp(m.info.name, name) == 0)
                return true;
        return false;
    }

    void AddProperty(const char* name, const char* getter, const char* setter) override
    {
        p_->properties.push_back({name, getter, setter});
        for (PendingMethod& m : p_->methods)
            if ((getter && strcmp(m.info.name, getter) == 0) || (setter && strcmp(m.info.name, setter) == 0))
                m.info.flags |= kMethodSpecialName;
    }

    void AddInterface(ClassGetter iface, int32_t offset, uint32_t size) override
    {
        p_->interfaces.push_back({iface, offset, size});
    }

    void AddExtras(const Extra* extras, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            const Extra& e = extras[i];
            switch (e.kind)
            {
                case Extra::kAttribute: attributes_.push_back(ToAttribute(e)); break;
                case Extra::kNestedIn: p_->declaring = e.klass; break;
                case Extra::kFinalizer: k_->hasFinalizer = true; break;
                case Extra::kTypeFlags: k_->flags |= e.flags; break;
                default: break;
            }
        }
    }

    void SetConstructor(void (*ctor)(System::Object*)) override
    {
        k_->ctor = ctor;
        static constexpr char identity = 0;
        if (!HasMethod(".ctor"))
            AddMethod(".ctor", kMethodPublic | kMethodSpecialName, nullptr, 0, &TypeOf<void>, &identity, false, false,
                      nullptr, 0);
    }

    void SetEnum(const EnumValue* values, int count, TypeGetter underlying) override
    {
        k_->enumValues = ToSpan(std::vector<EnumValue>(values, values + count));
        enumUnderlying_ = underlying;
    }

    void SetValueOps(const ValueOps& ops) override { k_->valueOps = ops; }

    void SetDeclaring(ClassGetter declaring) { p_->declaring = declaring; }

    void Problem(const char* text) override
    {
        Log(LogLevel::Error, "Script class %s: %s", k_->name ? k_->name : "?", text);
        g_registrationFailed = true;
    }

    // Publishes the class for the link step.
    void Finish()
    {
        k_->attributes = ToSpan(attributes_);
        if (enumUnderlying_)
        {
            k_->enumBaseType = enumUnderlying_();
        }
        k_->built = true;
        // The type records exist from now on; fields of classes linked earlier may name them.
        k_->type = {k_, TypeCodeFor(k_), false};
        k_->byRefType = {k_, k_->type.code, true};
        Pending()[k_] = p_;
    }

private:
    ClassInfo* k_;
    const char* image_;
    PendingClass* p_ = nullptr;
    std::vector<AttributeEntry> attributes_;
    TypeGetter enumUnderlying_ = nullptr;
};

} // namespace

// Core classes and late enums use the same builder.
namespace internal
{
void BuildWith(ClassInfo* klass, const char* image, void (*build)(ClassBuilder&))
{
    Builder b(klass, image);
    build(b);
    b.Finish();
    State().classes.push_back(klass);
    State().pendingLink.push_back(klass);
}
} // namespace internal

// ============================================================================================
// [SECTION] Linking (parents, display, interfaces, types, layout)
// ============================================================================================

namespace
{

bool g_linkFailed = false;

} // namespace

namespace
{

uint8_t TypeCodeFor(const ClassInfo* k)
{
    const CoreClasses& c = Core();
    if (k == c.object)
        return kTypeObject;
    if (k == c.string)
        return kTypeString;
    switch (k->kind)
    {
        case ClassKind::Struct:
        case ClassKind::Enum: return kTypeValueType;
        case ClassKind::Array: return k->rank == 1 ? kTypeSzArray : kTypeArray;
        case ClassKind::Primitive: return k->typeCode;
        default: return k->inflated ? kTypeGenericInst : kTypeClass;
    }
}

std::string FullNameOf(const ClassInfo* k)
{
    if (k->declaringType)
        return FullNameOf(k->declaringType) + "/" + k->name;
    return *k->nameSpace ? std::string(k->nameSpace) + "." + k->name : std::string(k->name);
}

const ClassInfo* Outermost(const ClassInfo* k)
{
    while (k->declaringType)
        k = k->declaringType;
    return k;
}

void LinkDisplay(ClassInfo* k)
{
    if (k->ancestors.count)
        return;
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = k; c; c = c->parent)
    {
        chain.push_back(c);
        // A parent made on demand while its child was being linked (a closed generic base) is
        // still waiting for its own link: take its parent now, so that the chain reaches the root
        // and constructors run from it.
        if (!c->parent && c != Core().object)
        {
            auto it = Pending().find(c);
            if (it != Pending().end() && it->second && it->second->parent)
                const_cast<ClassInfo*>(c)->parent = it->second->parent();
        }
    }
    std::reverse(chain.begin(), chain.end());
    k->depth = uint32_t(chain.size() - 1);
    k->ancestors = ToSpan(chain);
}

bool FieldPointerFree(const FieldInfo& f)
{
    if (f.IsStatic())
        return true;
    const ClassInfo* c = f.type ? f.type->klass : nullptr;
    if (!c || f.type->byRef)
        return false;
    return c->IsValueType() && c->pointerFree;
}

// Registered fields and interface subobjects must tile the object: from the end of the base's
// data to the end of the C++ object, with alignment padding only.
void CheckLayout(ClassInfo* k, const PendingClass& p)
{
    if (k->kind != ClassKind::Class && k->kind != ClassKind::Struct)
        return;
    struct Item
    {
        int32_t offset;
        uint32_t size;
        uint32_t align;
        const char* name;
    };
    std::vector<Item> items;
    for (const FieldInfo& f : k->fields)
    {
        if (f.IsStatic())
            continue;
        const ClassInfo* t = f.type->klass;
        uint32_t align = t->IsValueType() && !f.type->byRef ? std::max(1u, t->valueAlign) : 8u;
        items.push_back({f.offset, f.size, align, f.name});
    }
    for (const InterfaceEntry& e : k->interfaces)
        if (e.direct)
            items.push_back({e.offset, e.size, 8, e.iface->name});
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.offset < b.offset; });

    int64_t cursor, end;
    if (k->kind == ClassKind::Struct)
    {
        cursor = 16;
        end = 16 + int64_t(p.cppSize);
    }
    else
    {
        cursor = 16;
        for (const ClassInfo* b = k->parent; b; b = b->parent)
        {
            for (const FieldInfo& f : b->fields)
                if (!f.IsStatic())
                    cursor = std::max<int64_t>(cursor, f.offset + f.size);
            for (const InterfaceEntry& e : b->interfaces)
                if (e.direct)
                    cursor = std::max<int64_t>(cursor, e.offset + e.size);
        }
        end = p.cppSize;
    }
    char problem[512] = {};
    for (const Item& it : items)
    {
        if (it.offset < cursor)
        {
            snprintf(problem, sizeof problem, "%s: '%s' at %d overlaps the data before it (ends at %lld)", k->fullName,
                     it.name, it.offset, (long long)cursor);
            break;
        }
        if (it.offset - cursor >= it.align)
        {
            snprintf(problem, sizeof problem,
                     "%s: bytes %lld..%d are not registered (a field missing from SCRIPT_REFLECT?)", k->fullName,
                     (long long)cursor, it.offset);
            break;
        }
        cursor = it.offset + it.size;
    }
    if (!problem[0] && end - cursor >= int64_t(std::max(1u, p.cppAlign)))
        snprintf(problem, sizeof problem,
                 "%s: bytes %lld..%lld are not registered (a field missing from SCRIPT_REFLECT?)", k->fullName,
                 (long long)cursor, (long long)end);
    if (problem[0])
        k->layoutProblem = Dup(problem);
}

// Links every class waiting in pendingLink. Safe to call again for late classes.
void LinkPending()
{
    RegistryState& st = State();
    std::vector<ClassInfo*> batch;
    batch.swap(st.pendingLink);

    // Parents and declaring types. A parent made on demand here (a closed generic base) joins this
    // batch: its fields, interfaces and pointer-freedom must be settled before its children's, or a
    // child would check its layout and inherit from a base that is still empty.
    for (size_t i = 0; i < batch.size(); ++i)
    {
        ClassInfo* k = batch[i];
        PendingClass& p = *Pending()[k];
        if (p.parent)
        {
            const ClassInfo* parent = p.parent();
            if (!parent->built)
            {
                Log(LogLevel::Error, "Class %s derives from a class that has no SCRIPT_REFLECT registration", k->name);
                g_linkFailed = true;
            }
            k->parent = parent;
        }
        else if (k->kind == ClassKind::Struct || k->kind == ClassKind::Primitive)
        {
            k->parent = Core().valueType;
        }
        else if (k->kind == ClassKind::Enum)
        {
            k->parent = Core().enumClass;
        }
        if (k == Core().object)
            k->parent = nullptr;
        if (p.declaring)
            k->declaringType = p.declaring();
        if (!st.pendingLink.empty())
        {
            batch.insert(batch.end(), st.pendingLink.begin(), st.pendingLink.end());
            st.pendingLink.clear();
        }
    }
    for (ClassInfo* k : batch)
    {
        k->fullName = Dup(FullNameOf(k));
        LinkDisplay(k);
    }
    // Bases before derived classes: a base made on demand sits after its children in the batch.
    std::vector<ClassInfo*> byDepth(batch.begin(), batch.end());
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [](const ClassInfo* a, const ClassInfo* b) { return a->depth < b->depth; });
    for (ClassInfo* k : byDepth)
        if (k->parent && k->parent->hasFinalizer)
            k->hasFinalizer = true;

    // Type flags and type codes.
    for (ClassInfo* k : batch)
    {
        PendingClass& p = *Pending()[k];
        k->flags |= k->declaringType ? kTypeNestedPublic : kTypePublic;
        if (k->IsInterface())
            k->flags |= kTypeInterface | kTypeAbstract;
        else if (p.isAbstract)
            k->flags |= kTypeAbstract;
        if (p.isFinal || k->IsValueType())
            k->flags |= kTypeSealed;
        k->type.klass = k;
        k->type.code = TypeCodeFor(k);
        k->byRefType = k->type;
        k->byRefType.byRef = true;
    }

    // Interfaces: the parent's, then the class's own with what they extend. Parents first, so a
    // class registered before its base still inherits the base's interfaces.
    for (ClassInfo* k : byDepth)
    {
        PendingClass& p = *Pending()[k];
        std::vector<InterfaceEntry> all;
        auto add = [&](const ClassInfo* iface, int32_t offset, uint32_t size, bool direct) {
            for (InterfaceEntry& e : all)
                if (e.iface == iface)
                    return;
            all.push_back({iface, offset, size, direct});
        };
        if (k->parent)
            for (const InterfaceEntry& e : k->parent->interfaces)
                add(e.iface, e.offset, e.size, false);
        std::vector<InterfaceEntry> own;
        for (const PendingInterface& pi : p.interfaces)
            own.push_back({pi.iface(), pi.offset, pi.size, true});
        for (size_t i = 0; i < own.size(); ++i)
        {
            add(own[i].iface, own[i].offset, own[i].size, own[i].direct);
            // An interface's own bases sit inside its subobject (offsets relative to it, header excluded).
            auto it = Pending().find(own[i].iface);
            if (it != Pending().end())
                for (const PendingInterface& base : it->second->interfaces)
                    own.push_back({base.iface(), own[i].offset + base.offset, base.size, false});
        }
        k->interfaces = ToSpan(all);
    }

    // Members: types resolved now that every class exists.
    for (ClassInfo* k : batch)
    {
        PendingClass& p = *Pending()[k];
        std::vector<FieldInfo> fields;
        for (PendingField& f : p.fields)
        {
            f.info.type = f.type ? f.type() : &k->type;
            f.info.attributes = ToSpan(f.attributes);
            fields.push_back(f.info);
        }
        // Instance fields in offset order (the C++ member order is the declaration order); statics keep
        // their places.
        std::vector<FieldInfo> instance;
        for (const FieldInfo& f : fields)
            if (!f.IsStatic())
                instance.push_back(f);
        std::stable_sort(instance.begin(), instance.end(),
                         [](const FieldInfo& a, const FieldInfo& b) { return a.offset < b.offset; });
        for (size_t i = 0, j = 0; i < fields.size(); ++i)
            if (!fields[i].IsStatic())
                fields[i] = instance[j++];
        k->fields = ToSpan(fields);

        std::vector<MethodInfo> methods;
        for (PendingMethod& m : p.methods)
        {
            std::vector<const TypeInfo*> params;
            for (TypeGetter g : m.params)
                params.push_back(g());
            m.info.parameters = ToSpan(params);
            m.info.returnType = m.returnType();
            m.info.attributes = ToSpan(m.attributes);
            methods.push_back(m.info);
        }
        k->methods = ToSpan(methods);
    }
    for (ClassInfo* k : batch)
    {
        PendingClass& p = *Pending()[k];
        std::vector<PropertyInfo> props;
        for (const PendingProperty& pp : p.properties)
        {
            PropertyInfo info{pp.name, k, nullptr, nullptr};
            for (const MethodInfo& m : k->methods)
            {
                if (pp.getter && strcmp(m.name, pp.getter) == 0)
                    info.getter = &m;
                if (pp.setter && strcmp(m.name, pp.setter) == 0)
                    info.setter = &m;
            }
            props.push_back(info);
        }
        k->properties = ToSpan(props);
    }

    // Nested lists.
    {
        std::unordered_map<const ClassInfo*, std::vector<const ClassInfo*>> nested;
        for (ClassInfo* k : batch)
            if (k->declaringType)
                nested[k->declaringType].push_back(k);
        for (auto& [outer, list] : nested)
        {
            auto* o = const_cast<ClassInfo*>(outer);
            std::vector<const ClassInfo*> all(o->nested.begin(), o->nested.end());
            all.insert(all.end(), list.begin(), list.end());
            // Nested classes added late are enums linked during start-up, before anything reads the list.
            free(o->nested.data);
            o->nested = ToSpan(all);
        }
    }

    // Layout and pointer-freedom: value types first (fields of classes depend on them), bases before
    // derived classes.
    std::vector<ClassInfo*> ordered(batch.begin(), batch.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const ClassInfo* a, const ClassInfo* b) {
        if (a->IsValueType() != b->IsValueType())
            return a->IsValueType();
        return a->depth < b->depth;
    });
    // Structs may contain structs: settle them over a few passes.
    for (int pass = 0; pass < 4; ++pass)
    {
        for (ClassInfo* k : ordered)
        {
            if (!k->IsValueType() || k->kind != ClassKind::Struct)
                continue;
            bool free = true;
            for (const FieldInfo& f : k->fields)
                free = free && FieldPointerFree(f);
            k->pointerFree = free;
        }
    }
    for (ClassInfo* k : ordered)
    {
        PendingClass& p = *Pending()[k];
        CheckLayout(k, p);
        if (k->kind == ClassKind::Struct)
        {
            k->pointerFree = k->pointerFree && !k->layoutProblem;
        }
        else if (k->kind == ClassKind::Class)
        {
            bool free = !k->layoutProblem && (!k->parent || k->parent->pointerFree);
            for (const FieldInfo& f : k->fields)
                free = free && FieldPointerFree(f);
            k->pointerFree = free;
        }
    }
    // Array classes made while a struct was pending (a field or signature naming `Vector3[]`)
    // took the struct's flag before it was settled, when every struct still counts as holding
    // references: their arrays would be cleared and scanned by the collector for nothing.
    {
        std::lock_guard lock(internal::MetadataMutex());
        for (ClassInfo* k : ordered)
            if (k->kind == ClassKind::Struct)
                for (const ClassInfo* array : k->arrayClasses)
                    if (array != nullptr)
                        const_cast<ClassInfo*>(array)->pointerFree = k->pointerFree;
    }

    // Name maps (closed generic types are reached through their C++ type, not by name).
    for (ClassInfo* k : batch)
    {
        if (k->inflated)
            continue;
        ImageRecord* image = nullptr;
        for (ImageRecord* r : st.images)
            if (&r->image == k->image)
                image = r;
        const ClassInfo* outer = Outermost(k);
        std::string key = std::string(outer->nameSpace) + "." +
                          FullNameOf(k).substr(*outer->nameSpace ? strlen(outer->nameSpace) + 1 : 0);
        auto [it, inserted] = image->classes.emplace(key, k);
        if (!inserted && it->second != k)
        {
            Log(LogLevel::Error, "Two classes named %s in %s", k->fullName, k->image->name);
            g_linkFailed = true;
        }
    }
}

} // namespace

void internal::RegisterLateClass(ClassInfo* klass)
{
    (void)klass;
    if (g_initialized)
        LinkPending();
}

namespace detail
{

const ClassInfo* BuildEnum(ClassInfo* storage, const char* nameSpace, const char* name, const char* enumerators,
                           const int64_t* values, int count, TypeGetter underlying, ClassGetter declaring,
                           const char* image)
{
    std::lock_guard lock(internal::MetadataMutex());
    if (storage->built)
        return storage;
    // "A, B, C" -> names
    std::vector<EnumValue> list;
    std::string text = enumerators;
    size_t start = 0;
    for (int i = 0; i < count; ++i)
    {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        item.erase(0, item.find_first_not_of(" \t\n"));
        item.erase(item.find_last_not_of(" \t\n") + 1);
        list.push_back({Dup(item), values[i]});
        start = comma == std::string::npos ? text.size() : comma + 1;
    }
    internal::BuildCoreClasses(); // an enum reached before Initialize needs the primitive classes
    const TypeInfo* base = underlying();
    Builder b(storage, image);
    std::string shortName = name;
    if (auto pos = shortName.rfind("::"); pos != std::string::npos)
        shortName = shortName.substr(pos + 2);
    const char* ns = nameSpace ? nameSpace : (declaring ? declaring()->nameSpace : "");
    b.Begin({shortName.c_str(), ns, nullptr, ClassKind::Enum, base->klass->valueSize, base->klass->valueAlign, false,
             true, nullptr, nullptr});
    b.AddField("value__", kFieldPublic | kFieldSpecialName, 16, base->klass->valueSize, underlying, nullptr, nullptr,
               0);
    for (const EnumValue& v : list) // literal fields typed by the enum itself (a null getter)
        b.AddField(v.name, kFieldPublic | kFieldStatic | kFieldLiteral, 0, base->klass->valueSize, nullptr, nullptr,
                   nullptr, 0);
    b.SetEnum(list.data(), int(list.size()), underlying);
    if (declaring)
        b.SetDeclaring(declaring);
    b.Finish();
    State().classes.push_back(storage);
    State().pendingLink.push_back(storage);
    internal::RegisterLateClass(storage);
    return storage;
}

} // namespace detail

// ============================================================================================
// [SECTION] Initialize and lookups
// ============================================================================================

bool Initialize()
{
    std::lock_guard lock(internal::MetadataMutex());
    if (g_initialized)
        return !g_linkFailed && !g_registrationFailed;
    internal::InitializeCollector();
    internal::AttachMainThread();
    GetCorlibImage();
    internal::BuildCoreClasses();
    // Registration order is link order reversed; build in link order for stable listings.
    std::vector<Registrar*> regs;
    for (Registrar* r = g_registrars; r; r = r->next)
        regs.push_back(r);
    std::reverse(regs.begin(), regs.end());
    for (Registrar* r : regs)
    {
        if (r->klass->built)
            continue;
        internal::BuildWith(r->klass, r->image, r->build);
    }
    LinkPending();
    g_initialized.store(true, std::memory_order_release);
    for (detail::EnumRegistrar* e = g_enumRegistrars; e; e = e->next)
        e->get();
    // Every throw records its trace in a long[]: its class is made now, not at the first throw.
    ArrayClassGet(Core().int64, 1);
    LinkPending();
    for (const ClassInfo* k : ClassesWithLayoutProblems())
        Log(LogLevel::Warning, "Script class layout: %s", k->layoutProblem);
    return !g_linkFailed && !g_registrationFailed;
}

std::vector<const ClassInfo*> ClassesWithLayoutProblems()
{
    std::lock_guard lock(internal::MetadataMutex());
    std::vector<const ClassInfo*> found;
    for (const ClassInfo* k : State().classes)
        if (k->layoutProblem)
            found.push_back(k);
    return found;
}

bool IsInitialized()
{
    return g_initialized.load(std::memory_order_acquire);
}

Span<const ClassInfo* const> AllClasses()
{
    const auto& v = State().classes;
    return {v.data(), uint32_t(v.size())};
}

const ClassInfo* ClassFromName(const Image* image, const char* nameSpace, const char* name)
{
    if (!image || !name)
        return nullptr;
    std::lock_guard lock(internal::MetadataMutex());
    for (ImageRecord* r : State().images)
    {
        if (&r->image != image)
            continue;
        auto it = r->classes.find(std::string(nameSpace ? nameSpace : "") + "." + name);
        return it == r->classes.end() ? nullptr : it->second;
    }
    return nullptr;
}

} // namespace scriptrt
