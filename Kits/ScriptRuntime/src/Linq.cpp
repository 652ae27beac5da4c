// System.Linq.Enumerable: its class record (generic method definitions by name and parameter
// count), the sequence errors and the culture order of string keys (ICU's root collator).
#include "scriptrt/Linq.h"

#include <unicode/ucol.h>

#include <mutex>

#include "CorlibReflect.h"
#include "scriptrt/Log.h"

SCRIPTRT_REFLECT_CORLIB(
    System::Linq::Enumerable, "System.Linq", SCRIPT_GENERIC_DEFINITION(Where, 2), SCRIPT_GENERIC_DEFINITION(Select, 2),
    SCRIPT_GENERIC_DEFINITION(SelectMany, 2), SCRIPT_GENERIC_DEFINITION(Cast, 1), SCRIPT_GENERIC_DEFINITION(OfType, 1),
    SCRIPT_GENERIC_DEFINITION(Skip, 2), SCRIPT_GENERIC_DEFINITION(Take, 2), SCRIPT_GENERIC_DEFINITION(Concat, 2),
    SCRIPT_GENERIC_DEFINITION(Distinct, 1), SCRIPT_GENERIC_DEFINITION(Reverse, 1),
    SCRIPT_GENERIC_DEFINITION(AsEnumerable, 1), SCRIPT_GENERIC_DEFINITION(Range, 2),
    SCRIPT_GENERIC_DEFINITION(Repeat, 2), SCRIPT_GENERIC_DEFINITION(Empty, 0), SCRIPT_GENERIC_DEFINITION(OrderBy, 2),
    SCRIPT_GENERIC_DEFINITION(OrderByDescending, 2), SCRIPT_GENERIC_DEFINITION(ThenBy, 2),
    SCRIPT_GENERIC_DEFINITION(ThenByDescending, 2), SCRIPT_GENERIC_DEFINITION(ToList, 1),
    SCRIPT_GENERIC_DEFINITION(ToArray, 1), SCRIPT_GENERIC_DEFINITION(ToDictionary, 2),
    SCRIPT_GENERIC_DEFINITION(ToDictionary, 3), SCRIPT_GENERIC_DEFINITION(First, 1),
    SCRIPT_GENERIC_DEFINITION(First, 2), SCRIPT_GENERIC_DEFINITION(FirstOrDefault, 1),
    SCRIPT_GENERIC_DEFINITION(FirstOrDefault, 2), SCRIPT_GENERIC_DEFINITION(Last, 1),
    SCRIPT_GENERIC_DEFINITION(LastOrDefault, 1), SCRIPT_GENERIC_DEFINITION(Single, 1),
    SCRIPT_GENERIC_DEFINITION(Single, 2), SCRIPT_GENERIC_DEFINITION(SingleOrDefault, 1),
    SCRIPT_GENERIC_DEFINITION(ElementAt, 2), SCRIPT_GENERIC_DEFINITION(ElementAtOrDefault, 2),
    SCRIPT_GENERIC_DEFINITION(Any, 1), SCRIPT_GENERIC_DEFINITION(Any, 2), SCRIPT_GENERIC_DEFINITION(All, 2),
    SCRIPT_GENERIC_DEFINITION(Contains, 2), SCRIPT_GENERIC_DEFINITION(Count, 1), SCRIPT_GENERIC_DEFINITION(Count, 2),
    SCRIPT_GENERIC_DEFINITION(Sum, 1), SCRIPT_GENERIC_DEFINITION(Sum, 2), SCRIPT_GENERIC_DEFINITION(Max, 1),
    SCRIPT_GENERIC_DEFINITION(Max, 2), SCRIPT_GENERIC_DEFINITION(Min, 1), SCRIPT_GENERIC_DEFINITION(Min, 2),
    SCRIPT_GENERIC_DEFINITION(Average, 1), SCRIPT_GENERIC_DEFINITION(Average, 2),
    SCRIPT_GENERIC_DEFINITION(SequenceEqual, 2));

namespace scriptrt
{

namespace
{

// One root collator, shared under a lock (ucol_strcoll is not safe on one collator from two
// threads at once).
struct RootCollator
{
    std::mutex mutex;
    UCollator* collator = nullptr;
    RootCollator()
    {
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
        if (U_FAILURE(status))
        {
            Log(LogLevel::Error, "The root collation could not be opened (%s); strings order ordinally",
                u_errorName(status));
            collator = nullptr;
        }
    }
};

RootCollator& Collator()
{
    static RootCollator* c = new RootCollator();
    return *c;
}

} // namespace

int32_t CompareStringsForOrdering(const System::String* a, const System::String* b)
{
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    RootCollator& c = Collator();
    if (!c.collator)
        return System::String::CompareOrdinal(Ref<System::String>(const_cast<System::String*>(a)),
                                              Ref<System::String>(const_cast<System::String*>(b)));
    std::lock_guard lock(c.mutex);
    const UCollationResult r = ucol_strcoll(c.collator, reinterpret_cast<const UChar*>(a->Chars()), a->get_Length(),
                                            reinterpret_cast<const UChar*>(b->Chars()), b->get_Length());
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

void RaiseNoElements()
{
    RaiseInvalidOperation("Sequence contains no elements");
}
void RaiseNoMatch()
{
    RaiseInvalidOperation("Sequence contains no matching element");
}
void RaiseMoreThanOne()
{
    RaiseInvalidOperation("Sequence contains more than one element");
}
void RaiseMoreThanOneMatch()
{
    RaiseInvalidOperation("Sequence contains more than one matching element");
}

} // namespace scriptrt
