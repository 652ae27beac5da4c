// System.Linq.Enumerable: its class record (generic method definitions by name and parameter
// count), the sequence errors and the culture order of string keys (ICU's root collator).
#include "scriptrt/Linq.h"

#include "CorlibReflect.h"
#include "scriptrt/Log.h"
#include "scriptrt/String.h"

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

int32_t CompareStringsForOrdering(const System::String* a, const System::String* b)
{
    // The culture order of String.Compare (null first), as the default comparer orders keys.
    return System::String::Compare(Ref<System::String>(const_cast<System::String*>(a)),
                                   Ref<System::String>(const_cast<System::String*>(b)));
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
