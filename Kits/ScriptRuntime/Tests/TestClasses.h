#pragma once
// Script classes the runtime's tests share: a small hierarchy with interfaces, value types, an
// enum, a nested class, attributes, statics and classes for the method-search table.
#include "scriptrt/Array.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace RtTest
{

using scriptrt::Ref;
using System::String;

class IDamageable : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IDamageable);

public:
    virtual int32_t TakeDamage(int32_t amount) = 0;
};

class IArmored : public IDamageable
{
    SCRIPT_INTERFACE(IArmored);

public:
    virtual double Armor() = 0;
};

class INamed : public scriptrt::Interface
{
    SCRIPT_INTERFACE(INamed);

public:
    virtual Ref<String> Name() = 0;
};

class NoteAttribute : public System::Attribute
{
    SCRIPT_CLASS(NoteAttribute, System::Attribute);

public:
    Ref<String> text;
    int32_t number;
    void ctor(Ref<String> t) { text = t; }
    void ctor(Ref<String> t, int32_t n)
    {
        text = t;
        number = n;
    }
};

class MarkerAttribute : public System::Attribute
{
    SCRIPT_CLASS(MarkerAttribute, System::Attribute);
};

struct Point
{
    SCRIPT_STRUCT(Point);
    float x, y;
};

struct Holder
{
    SCRIPT_STRUCT(Holder);
    Ref<System::Object> target;
    int32_t count;
};

enum class Stance : int32_t
{
    Idle = 0,
    Attack = 4,
    Flee = 8
};
SCRIPT_ENUM(Stance, "RtTest", Idle, Attack, Flee);

enum class Tiny : uint8_t
{
    Zero,
    One
};
SCRIPT_ENUM(Tiny, "RtTest", Zero, One);

// Records the order managed constructors run in.
struct CtorLog
{
    static char order[8];
    static int count;
    static void Add(char c)
    {
        if (count < 7)
            order[count++] = c;
        order[count] = 0;
    }
};

class Unit : public System::Object
{
    SCRIPT_CLASS(Unit, System::Object);

public:
    int32_t hitPoints = 100;
    Ref<String> name;
    float speed;

    struct Statics
    {
        int32_t created;
        Ref<String> label;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    void ctor()
    {
        CtorLog::Add('U');
        hitPoints = 10;
    }
    void ctor(Ref<String> n)
    {
        scriptrt::RunBaseConstructors<Unit>(this);
        name = n;
        hitPoints = 20;
    }
    void Fire() {}
    int32_t get_Power() const { return hitPoints * 2; }
    void set_Power(int32_t v) { hitPoints = v / 2; }
    void Update() {}

private:
    bool loaded;
    void Awake() { loaded = true; }
};

class Ship : public Unit, public IArmored
{
    SCRIPT_CLASS(Ship, Unit);

public:
    double armor;
    Ref<Unit> escort;
    int32_t TakeDamage(int32_t amount) override
    {
        hitPoints -= amount;
        return hitPoints;
    }
    double Armor() override { return armor; }
    void ctor()
    {
        CtorLog::Add('S');
        armor = 2.5;
    }
    void Update() {}
    void OnCollisionEnter(Ref<System::Object> other) {}
};

class Cruiser : public Ship, public INamed
{
    SCRIPT_CLASS(Cruiser, Ship);

public:
    int8_t turrets;
    Ref<String> Name() override { return name; }
    void ctor()
    {
        CtorLog::Add('C');
        turrets = 4;
    }
};

// A class whose constructor chain skips a level without ctor().
class Frigate : public Ship
{
    SCRIPT_CLASS(Frigate, Ship);

public:
    int16_t crew;
};

class Fleet : public System::Object
{
    SCRIPT_CLASS(Fleet, System::Object);

public:
    class Squadron : public System::Object
    {
        SCRIPT_CLASS(Squadron, System::Object);

    public:
        int32_t size;
    };
    enum class Order : int32_t
    {
        Hold,
        Advance = 3
    };
    Ref<scriptrt::Array<Ref<Unit>>> units;
    Point rally;
    Stance stance;
    Holder holder;
};

SCRIPT_NESTED_ENUM(Fleet, Order, Hold, Advance);

class Finalizable : public System::Object
{
    SCRIPT_CLASS(Finalizable, System::Object);

public:
    static int finalized;
    int64_t payload;
    void Finalize() override { ++finalized; }
};

// Stands for the engine's object base: a destroyed object compares equal to null.
class EngineLike : public System::Object
{
    SCRIPT_CLASS(EngineLike, System::Object);

public:
    bool destroyed;
    static bool ScriptIsAlive(const EngineLike* o) { return !o->destroyed; }
};

class EngineChild : public EngineLike
{
    SCRIPT_CLASS(EngineChild, EngineLike);
};

// Method search: overloads, statics, a generic definition, a base-only method.
class SearchBase : public System::Object
{
    SCRIPT_CLASS(SearchBase, System::Object);

public:
    void OnlyBase() {}
    void Shared(int32_t) {}
    static void StaticZero() {}
    void Mixed(int32_t) {}
    void Later() {}
};

class SearchDerived : public SearchBase
{
    SCRIPT_CLASS(SearchDerived, SearchBase);

public:
    static void Mixed() {}
    void Mixed(int32_t, int32_t) {}
    void Shared() {}
    void Generic() {}
    static int32_t Later(Ref<String>) { return 0; }
};

// Overwrites the stack below the caller so that no stale copies of pointers survive there.
void ScrubStack();

// Scrubs the stack and collects, a few times over, so that objects nothing holds are gone.
void CollectSeveral();

// Collects a few times over, then frees the weak handles and answers how many had been cleared.
int ClearedAfterCollecting(const uint32_t* handles, int count);

// Collects every `every` allocations while in scope, then restores the interval it found.
struct StressScope
{
    explicit StressScope(uint32_t every) : saved(scriptrt::GCStressInterval()) { scriptrt::SetGCStressInterval(every); }
    ~StressScope() { scriptrt::SetGCStressInterval(saved); }
    uint32_t saved;
};

} // namespace RtTest
