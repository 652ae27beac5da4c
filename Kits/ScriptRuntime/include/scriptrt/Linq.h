#pragma once
// System.Linq.Enumerable for script-side C++: deferred operators as iterator coroutines, the rest
// immediate, with the class library's exceptions. Sources are Ref<IEnumerable<T>>, lists, sets,
// queues, dictionaries or arrays; selectors are C++ callables or delegates.
//
//   using System::Linq::Enumerable;
//   auto alive = Enumerable::Where(units, [](Ref<Unit> u) { return u->hitPoints > 0; });   // deferred
//   auto roster = Enumerable::OrderBy(units, [](Ref<Unit> u) { return u->rank; })
//                     .ThenBy([](Ref<Unit> u) { return u->name; })                          // stable
//                     .ToList();
//   Ref<Unit> lead = Enumerable::First(roster);        // InvalidOperationException when empty
//
// Ordering is stable; string keys order by the invariant culture's collation (ICU's root
// collator), numbers and other values by their CompareTo. Selectors held by deferred operators
// live in the iterator's collected frame, so they must be trivially destructible (plain lambdas
// capturing values and Refs).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Iterator.h"
#include "scriptrt/String.h"

namespace scriptrt
{
// Culture order of two strings (null first), as Comparer<string>.Default.
int32_t CompareStringsForOrdering(const System::String* a, const System::String* b);
[[noreturn]] void RaiseNoElements();
[[noreturn]] void RaiseNoMatch();
[[noreturn]] void RaiseMoreThanOne();
[[noreturn]] void RaiseMoreThanOneMatch();
} // namespace scriptrt

namespace System::Linq
{

using scriptrt::Ref;
template<class T>
using Seq = Ref<System::Collections::Generic::IEnumerable<T>>;

namespace detail
{

template<class S>
struct SourceTraits;
template<class T>
struct SourceTraits<Ref<scriptrt::Array<T>>>
{
    using Element = T;
};
template<class X>
requires requires(X* x)
{
    x->GetTypedEnumerator();
}
struct SourceTraits<Ref<X>>
{
    using Element = std::remove_cvref_t<decltype(std::declval<X*>()->GetTypedEnumerator()->get_TypedCurrent())>;
};
template<class S>
using ElementOf = typename SourceTraits<std::remove_cvref_t<S>>::Element;

template<class S>
Seq<ElementOf<S>> ToSeq(const S& source, const char* parameter = "source")
{
    if (!source.object())
        scriptrt::RaiseArgumentNull(parameter);
    if constexpr (scriptrt::detail::ArrayRank<std::remove_cvref_t<decltype(*source.get())>>::rank == 1)
        return scriptrt::AsEnumerable(source);
    else
        return Seq<ElementOf<S>>(source);
}

template<class F, class... A>
decltype(auto) Call(F& f, A&&... a)
{
    if constexpr (scriptrt::detail::IsRef<std::remove_cvref_t<F>>::value)
        return f->Invoke(std::forward<A>(a)...);
    else
        return f(std::forward<A>(a)...);
}

template<class F>
void CheckCallable(const F& f, const char* parameter)
{
    if constexpr (scriptrt::detail::IsRef<std::remove_cvref_t<F>>::value)
        if (!f.object())
            scriptrt::RaiseArgumentNull(parameter);
}

// Comparer<K>.Default.
template<class K>
int32_t CompareKeys(const K& a, const K& b)
{
    if constexpr (std::is_same_v<K, Ref<String>>)
        return scriptrt::CompareStringsForOrdering(a.get(), b.get());
    else if constexpr (std::is_arithmetic_v<K> || std::is_enum_v<K>)
        return a < b ? -1 : b < a ? 1 : 0;
    else if constexpr (requires { a.CompareTo(b); })
        return a.CompareTo(b);
    else if constexpr (requires { a->CompareTo(b); })
    {
        if (!a.object())
            return b.object() ? -1 : 0;
        if (!b.object())
            return 1;
        return a->CompareTo(b);
    }
    else
        static_assert(scriptrt::detail::kAlwaysFalse<K>, "keys need a default order");
}

template<class T>
Ref<System::Collections::Generic::List<T>> Materialize(const Seq<T>& source)
{
    auto list = System::Collections::Generic::List<T>::New();
    // A list copies in one block; other sources enumerate.
    if (auto* from = dynamic_cast<System::Collections::Generic::List<T>*>(source.get()))
    {
        list->set_Capacity(from->get_Count());
        list->AddRange(from->ToArray());
        return list;
    }
    for (auto e = source->GetTypedEnumerator(); e->MoveNext();)
        list->Add(e->get_TypedCurrent());
    return list;
}

// ---- Deferred bodies (iterator coroutines) ----
template<class T, class F>
Seq<T> WhereIterator(Seq<T> source, F predicate)
{
    for (auto e = source->GetTypedEnumerator(); e->MoveNext();)
    {
        T v = e->get_TypedCurrent();
        if (Call(predicate, v))
            co_yield v;
    }
}
template<class U, class T, class F>
Seq<U> SelectIterator(Seq<T> source, F selector)
{
    for (auto e = source->GetTypedEnumerator(); e->MoveNext();)
        co_yield U(Call(selector, e->get_TypedCurrent()));
}
template<class U, class T, class F>
Seq<U> SelectIndexedIterator(Seq<T> source, F selector)
{
    int32_t i = 0;
    for (auto e = source->GetTypedEnumerator(); e->MoveNext();)
        co_yield U(Call(selector, e->get_TypedCurrent(), i++));
}
template<class U>
U CastOne(const Ref<Object>& o)
{
    if constexpr (scriptrt::detail::IsRef<U>::value)
    {
        using Target = typename scriptrt::detail::IsRef<U>::Target;
        if constexpr (std::is_same_v<Target, Object>)
            return o;
        else
            return scriptrt::Cast<Target>(o);
    }
    else
        return scriptrt::Unbox<U>(o);
}
template<class U>
bool IsOne(const Ref<Object>& o)
{
    if (!o.object())
        return false;
    if constexpr (scriptrt::detail::IsRef<U>::value)
    {
        using Target = typename scriptrt::detail::IsRef<U>::Target;
        return scriptrt::IsSubclassOf(o->GetClassInfo(), Target::Class());
    }
    else
        return scriptrt::CanUnboxAs(o->GetClassInfo(), scriptrt::ClassOf<U>());
}
template<class U>
Seq<U> CastIterator(Ref<System::Collections::IEnumerable> source)
{
    for (auto e = source->GetBoxedEnumerator(); e->MoveNext();)
        co_yield CastOne<U>(e->get_Current());
}
template<class U>
Seq<U> OfTypeIterator(Ref<System::Collections::IEnumerable> source)
{
    for (auto e = source->GetBoxedEnumerator(); e->MoveNext();)
    {
        Ref<Object> o = e->get_Current();
        if (IsOne<U>(o))
            co_yield CastOne<U>(o);
    }
}
template<class T>
Seq<T> SkipIterator(Seq<T> source, int32_t count)
{
    auto e = source->GetTypedEnumerator();
    while (count > 0 && e->MoveNext())
        --count;
    while (e->MoveNext())
        co_yield e->get_TypedCurrent();
}
template<class T>
Seq<T> TakeIterator(Seq<T> source, int32_t count)
{
    if (count <= 0)
        co_return;
    for (auto e = source->GetTypedEnumerator(); e->MoveNext();)
    {
        co_yield e->get_TypedCurrent();
        if (--count == 0)
            co_return;
    }
}
template<class T>
Seq<T> ConcatIterator(Seq<T> first, Seq<T> second)
{
    for (auto e = first->GetTypedEnumerator(); e->MoveNext();)
        co_yield e->get_TypedCurrent();
    for (auto e = second->GetTypedEnumerator(); e->MoveNext();)
        co_yield e->get_TypedCurrent();
}
template<class T>
Seq<T> DistinctIterator(Seq<T> source)
{
    auto seen = System::Collections::Generic::HashSet<T>::New();
    for (auto e = source->GetTypedEnumerator(); e->MoveNext();)
    {
        T v = e->get_TypedCurrent();
        if (seen->Add(v))
            co_yield v;
    }
}
template<class T>
Seq<T> ReverseIterator(Seq<T> source)
{
    auto list = Materialize(source);
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
        co_yield (*list)[i];
}
template<class U, class T, class F>
Seq<U> SelectManyIterator(Seq<T> source, F selector)
{
    for (auto e = source->GetTypedEnumerator(); e->MoveNext();)
    {
        auto inner = ToSeq(Call(selector, e->get_TypedCurrent()));
        for (auto i = inner->GetTypedEnumerator(); i->MoveNext();)
            co_yield U(i->get_TypedCurrent());
    }
}
inline Seq<int32_t> RangeIterator(int32_t start, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        co_yield start + i;
}
template<class T>
Seq<T> RepeatIterator(T value, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        co_yield value;
}

// One ordering stage: a key selector and its direction.
template<class F, bool Descending>
struct Stage
{
    F selector;
};

template<class T, class Stages, size_t I = 0>
void ComputeKeys(const Stages& stages, const Ref<System::Collections::Generic::List<T>>& items, Ref<Object>* keyArrays)
{
    if constexpr (I < std::tuple_size_v<Stages>)
    {
        auto selector = std::get<I>(stages).selector;
        using K = std::remove_cvref_t<decltype(Call(selector, std::declval<T>()))>;
        auto keys = scriptrt::Array<K>::New(items->get_Count());
        for (int32_t i = 0; i < items->get_Count(); ++i)
            keys->data()[i] = Call(selector, (*items)[i]);
        keyArrays[I] = Ref<Object>(keys.object());
        ComputeKeys<T, Stages, I + 1>(stages, items, keyArrays);
    }
}

template<class T, class Stages, size_t I = 0>
int32_t CompareAt(const Stages& stages, const Ref<Object>* keyArrays, int32_t a, int32_t b)
{
    if constexpr (I < std::tuple_size_v<Stages>)
    {
        using StageT = std::tuple_element_t<I, Stages>;
        using K = std::remove_cvref_t<decltype(Call(std::declval<decltype(StageT::selector)&>(), std::declval<T>()))>;
        const K* keys = static_cast<scriptrt::Array<K>*>(keyArrays[I].object())->data();
        int32_t c = CompareKeys<K>(keys[a], keys[b]);
        if constexpr (std::is_same_v<StageT, Stage<decltype(StageT::selector), true>>)
            c = -c;
        if (c != 0)
            return c;
        return CompareAt<T, Stages, I + 1>(stages, keyArrays, a, b);
    }
    else
        return 0;
}

// The source's items in key order: keys computed once per item, then a stable sort of indices.
template<class T, class Stages>
Ref<System::Collections::Generic::List<T>> SortToList(const Seq<T>& source, const Stages& stages)
{
    auto items = Materialize(source);
    constexpr size_t kStages = std::tuple_size_v<Stages>;
    auto keyHolder = scriptrt::Array<Ref<Object>>::New(int32_t(kStages));
    ComputeKeys<T>(stages, items, keyHolder->data());
    const int32_t n = items->get_Count();
    // Equal keys keep their source order.
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        order[size_t(i)] = i;
    const Ref<Object>* keys = keyHolder->data();
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return CompareAt<T>(stages, keys, a, b) < 0; });
    auto sorted = scriptrt::Array<T>::New(n);
    const T* from = items->ToArray()->data();
    for (int32_t i = 0; i < n; ++i)
        sorted->data()[i] = from[order[size_t(i)]];
    auto out = System::Collections::Generic::List<T>::New();
    out->set_Capacity(n);
    out->AddRange(sorted);
    return out;
}

template<class T, class Stages>
Seq<T> SortedIterator(Seq<T> source, Stages stages)
{
    auto sorted = SortToList(source, stages);
    for (int32_t i = 0; i < sorted->get_Count(); ++i)
        co_yield (*sorted)[i];
}

} // namespace detail

// An ordered sequence (IOrderedEnumerable): ThenBy adds keys; it converts to Seq<T> deferred.
template<class T, class... Stages>
class Ordered
{
public:
    Ordered(Seq<T> source, std::tuple<Stages...> stages) : source_(source), stages_(stages) {}
    template<class F>
    auto ThenBy(F keySelector) const
    {
        detail::CheckCallable(keySelector, "keySelector");
        return Ordered<T, Stages..., detail::Stage<F, false>>(
            source_, std::tuple_cat(stages_, std::make_tuple(detail::Stage<F, false>{keySelector})));
    }
    template<class F>
    auto ThenByDescending(F keySelector) const
    {
        detail::CheckCallable(keySelector, "keySelector");
        return Ordered<T, Stages..., detail::Stage<F, true>>(
            source_, std::tuple_cat(stages_, std::make_tuple(detail::Stage<F, true>{keySelector})));
    }
    operator Seq<T>() const { return AsSeq(); }
    Seq<T> AsSeq() const { return detail::SortedIterator<T>(source_, stages_); }
    Ref<System::Collections::Generic::List<T>> ToList() const { return detail::SortToList(source_, stages_); }
    Ref<scriptrt::Array<T>> ToArray() const { return ToList()->ToArray(); }

private:
    Seq<T> source_;
    std::tuple<Stages...> stages_;
};

class Enumerable : public Object
{ // "System.Linq.Enumerable" (static)
    SCRIPT_CLASS(Enumerable, Object);

public:
    // ---- Deferred ----
    template<class S, class F>
    static auto Where(const S& source, F predicate)
    {
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(predicate, "predicate");
        return detail::WhereIterator<detail::ElementOf<S>>(seq, predicate);
    }
    template<class S, class F>
    static auto Select(const S& source, F selector)
    {
        using T = detail::ElementOf<S>;
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(selector, "selector");
        if constexpr (std::is_invocable_v<F, T, int32_t> || requires(F f, T t) { f->Invoke(t, int32_t(0)); })
        {
            using U = std::remove_cvref_t<decltype(detail::Call(selector, std::declval<T>(), int32_t(0)))>;
            return detail::SelectIndexedIterator<U, T>(seq, selector);
        }
        else
        {
            using U = std::remove_cvref_t<decltype(detail::Call(selector, std::declval<T>()))>;
            return detail::SelectIterator<U, T>(seq, selector);
        }
    }
    template<class S, class F>
    static auto SelectMany(const S& source, F selector)
    {
        using T = detail::ElementOf<S>;
        using Inner = std::remove_cvref_t<decltype(detail::Call(selector, std::declval<T>()))>;
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(selector, "selector");
        return detail::SelectManyIterator<detail::ElementOf<Inner>, T>(seq, selector);
    }
    // Cast and OfType take any non-generic enumerable (a list, an array list, a node list...).
    template<class U, class S>
    static Seq<U> Cast(const S& source)
    {
        if (!source.object())
            scriptrt::RaiseArgumentNull("source");
        return detail::CastIterator<U>(Ref<System::Collections::IEnumerable>(source));
    }
    template<class U, class S>
    static Seq<U> OfType(const S& source)
    {
        if (!source.object())
            scriptrt::RaiseArgumentNull("source");
        return detail::OfTypeIterator<U>(Ref<System::Collections::IEnumerable>(source));
    }
    template<class S>
    static auto Skip(const S& source, int32_t count)
    {
        return detail::SkipIterator(detail::ToSeq(source), count);
    }
    template<class S>
    static auto Take(const S& source, int32_t count)
    {
        return detail::TakeIterator(detail::ToSeq(source), count);
    }
    template<class S, class S2>
    static auto Concat(const S& first, const S2& second)
    {
        return detail::ConcatIterator(detail::ToSeq(first, "first"),
                                      Seq<detail::ElementOf<S>>(detail::ToSeq(second, "second")));
    }
    template<class S>
    static auto Distinct(const S& source)
    {
        return detail::DistinctIterator(detail::ToSeq(source));
    }
    template<class S>
    static auto Reverse(const S& source)
    {
        return detail::ReverseIterator(detail::ToSeq(source));
    }
    template<class S>
    static auto AsEnumerable(const S& source)
    {
        return detail::ToSeq(source);
    }
    static Seq<int32_t> Range(int32_t start, int32_t count)
    {
        if (count < 0 || int64_t(start) + count - 1 > INT32_MAX)
            scriptrt::RaiseArgumentOutOfRange("count");
        return detail::RangeIterator(start, count);
    }
    template<class T>
    static Seq<T> Repeat(T element, int32_t count)
    {
        if (count < 0)
            scriptrt::RaiseArgumentOutOfRange("count");
        return detail::RepeatIterator(element, count);
    }
    template<class T>
    static Seq<T> Empty()
    {
        return scriptrt::AsEnumerable(scriptrt::Array<T>::New(0));
    }

    // ---- Ordering (stable; deferred until enumerated) ----
    template<class S, class F>
    static auto OrderBy(const S& source, F keySelector)
    {
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(keySelector, "keySelector");
        return Ordered<detail::ElementOf<S>, detail::Stage<F, false>>(
            seq, std::make_tuple(detail::Stage<F, false>{keySelector}));
    }
    template<class S, class F>
    static auto OrderByDescending(const S& source, F keySelector)
    {
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(keySelector, "keySelector");
        return Ordered<detail::ElementOf<S>, detail::Stage<F, true>>(
            seq, std::make_tuple(detail::Stage<F, true>{keySelector}));
    }

    // ---- Immediate ----
    template<class S>
    static auto ToList(const S& source)
    {
        return detail::Materialize(detail::ToSeq(source));
    }
    template<class S>
    static auto ToArray(const S& source)
    {
        return detail::Materialize(detail::ToSeq(source))->ToArray();
    }
    // ArgumentException for a repeated key, ArgumentNullException for a null one.
    template<class S, class FK>
    static auto ToDictionary(const S& source, FK keySelector)
    {
        return ToDictionary(source, keySelector, [](const detail::ElementOf<S>& v) { return v; });
    }
    template<class S, class FK, class FV>
    static auto ToDictionary(const S& source, FK keySelector, FV valueSelector)
    {
        using T = detail::ElementOf<S>;
        using K = std::remove_cvref_t<decltype(detail::Call(keySelector, std::declval<T>()))>;
        using V = std::remove_cvref_t<decltype(detail::Call(valueSelector, std::declval<T>()))>;
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(keySelector, "keySelector");
        detail::CheckCallable(valueSelector, "elementSelector");
        auto d = System::Collections::Generic::Dictionary<K, V>::New();
        for (auto e = seq->GetTypedEnumerator(); e->MoveNext();)
        {
            T v = e->get_TypedCurrent();
            d->Add(detail::Call(keySelector, v), detail::Call(valueSelector, v));
        }
        return d;
    }

    template<class S>
    static auto First(const S& source)
    {
        auto e = detail::ToSeq(source)->GetTypedEnumerator();
        if (!e->MoveNext())
            scriptrt::RaiseNoElements();
        return e->get_TypedCurrent();
    }
    template<class S, class F>
    static auto First(const S& source, F predicate)
    {
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(predicate, "predicate");
        for (auto e = seq->GetTypedEnumerator(); e->MoveNext();)
        {
            auto v = e->get_TypedCurrent();
            if (detail::Call(predicate, v))
                return v;
        }
        scriptrt::RaiseNoMatch();
    }
    template<class S>
    static auto FirstOrDefault(const S& source)
    {
        auto e = detail::ToSeq(source)->GetTypedEnumerator();
        return e->MoveNext() ? e->get_TypedCurrent() : detail::ElementOf<S>{};
    }
    template<class S, class F>
    static auto FirstOrDefault(const S& source, F predicate)
    {
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(predicate, "predicate");
        for (auto e = seq->GetTypedEnumerator(); e->MoveNext();)
        {
            auto v = e->get_TypedCurrent();
            if (detail::Call(predicate, v))
                return v;
        }
        return detail::ElementOf<S>{};
    }
    template<class S>
    static auto Last(const S& source)
    {
        auto e = detail::ToSeq(source)->GetTypedEnumerator();
        if (!e->MoveNext())
            scriptrt::RaiseNoElements();
        auto v = e->get_TypedCurrent();
        while (e->MoveNext())
            v = e->get_TypedCurrent();
        return v;
    }
    template<class S>
    static auto LastOrDefault(const S& source)
    {
        detail::ElementOf<S> v{};
        for (auto e = detail::ToSeq(source)->GetTypedEnumerator(); e->MoveNext();)
            v = e->get_TypedCurrent();
        return v;
    }
    template<class S>
    static auto Single(const S& source)
    {
        auto e = detail::ToSeq(source)->GetTypedEnumerator();
        if (!e->MoveNext())
            scriptrt::RaiseNoElements();
        auto v = e->get_TypedCurrent();
        if (e->MoveNext())
            scriptrt::RaiseMoreThanOne();
        return v;
    }
    template<class S, class F>
    static auto Single(const S& source, F predicate)
    {
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(predicate, "predicate");
        detail::ElementOf<S> found{};
        int64_t count = 0;
        for (auto e = seq->GetTypedEnumerator(); e->MoveNext();)
        {
            auto v = e->get_TypedCurrent();
            if (detail::Call(predicate, v))
            {
                found = v;
                if (++count > 1)
                    scriptrt::RaiseMoreThanOneMatch();
            }
        }
        if (count == 0)
            scriptrt::RaiseNoMatch();
        return found;
    }
    template<class S>
    static auto SingleOrDefault(const S& source)
    {
        auto e = detail::ToSeq(source)->GetTypedEnumerator();
        if (!e->MoveNext())
            return detail::ElementOf<S>{};
        auto v = e->get_TypedCurrent();
        if (e->MoveNext())
            scriptrt::RaiseMoreThanOne();
        return v;
    }
    template<class S>
    static auto ElementAt(const S& source, int32_t index)
    {
        auto seq = detail::ToSeq(source);
        if (index >= 0)
            for (auto e = seq->GetTypedEnumerator(); e->MoveNext();)
                if (index-- == 0)
                    return e->get_TypedCurrent();
        scriptrt::RaiseArgumentOutOfRange("index", "Index was out of range. Must be non-negative and less than the "
                                                   "size of the collection.");
    }
    template<class S>
    static auto ElementAtOrDefault(const S& source, int32_t index)
    {
        auto seq = detail::ToSeq(source);
        if (index >= 0)
            for (auto e = seq->GetTypedEnumerator(); e->MoveNext();)
                if (index-- == 0)
                    return e->get_TypedCurrent();
        return detail::ElementOf<S>{};
    }

    template<class S>
    static bool Any(const S& source)
    {
        return detail::ToSeq(source)->GetTypedEnumerator()->MoveNext();
    }
    template<class S, class F>
    static bool Any(const S& source, F predicate)
    {
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(predicate, "predicate");
        for (auto e = seq->GetTypedEnumerator(); e->MoveNext();)
            if (detail::Call(predicate, e->get_TypedCurrent()))
                return true;
        return false;
    }
    template<class S, class F>
    static bool All(const S& source, F predicate)
    {
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(predicate, "predicate");
        for (auto e = seq->GetTypedEnumerator(); e->MoveNext();)
            if (!detail::Call(predicate, e->get_TypedCurrent()))
                return false;
        return true;
    }
    template<class S>
    static bool Contains(const S& source, const detail::ElementOf<S>& value)
    {
        for (auto e = detail::ToSeq(source)->GetTypedEnumerator(); e->MoveNext();)
            if (scriptrt::EqualsOf(e->get_TypedCurrent(), value))
                return true;
        return false;
    }
    template<class S>
    static int32_t Count(const S& source)
    {
        return Count(source, [](const detail::ElementOf<S>&) { return true; });
    }
    template<class S, class F>
    static int32_t Count(const S& source, F predicate)
    {
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(predicate, "predicate");
        int32_t n = 0;
        for (auto e = seq->GetTypedEnumerator(); e->MoveNext();)
            if (detail::Call(predicate, e->get_TypedCurrent()) && __builtin_add_overflow(n, 1, &n))
                scriptrt::RaiseOverflow("Arithmetic operation resulted in an overflow.");
        return n;
    }

    // Sum, Min, Max and Average of numbers, or of a selector's numbers. Integer sums are checked
    // (OverflowException); Min, Max and Average of nothing raise InvalidOperationException.
    template<class S>
    static auto Sum(const S& source)
    {
        return Sum(source, [](const detail::ElementOf<S>& v) { return v; });
    }
    template<class S, class F>
    static auto Sum(const S& source, F selector)
    {
        using T = detail::ElementOf<S>;
        using N = std::remove_cvref_t<decltype(detail::Call(selector, std::declval<T>()))>;
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(selector, "selector");
        N total{};
        for (auto e = seq->GetTypedEnumerator(); e->MoveNext();)
        {
            const N v = detail::Call(selector, e->get_TypedCurrent());
            if constexpr (std::is_integral_v<N>)
            {
                if (__builtin_add_overflow(total, v, &total))
                    scriptrt::RaiseOverflow("Arithmetic operation resulted in an overflow.");
            }
            else if constexpr (std::is_same_v<N, float>)
                total = float(double(total) + double(v)); // summed in double, as the class library does
            else
                total += v;
        }
        return total;
    }
    template<class S>
    static auto Max(const S& source)
    {
        return Extreme(
            source, [](const detail::ElementOf<S>& v) { return v; }, 1);
    }
    template<class S, class F>
    static auto Max(const S& source, F selector)
    {
        return Extreme(source, selector, 1);
    }
    template<class S>
    static auto Min(const S& source)
    {
        return Extreme(
            source, [](const detail::ElementOf<S>& v) { return v; }, -1);
    }
    template<class S, class F>
    static auto Min(const S& source, F selector)
    {
        return Extreme(source, selector, -1);
    }
    template<class S>
    static double Average(const S& source)
    {
        return Average(source, [](const detail::ElementOf<S>& v) { return v; });
    }
    template<class S, class F>
    static double Average(const S& source, F selector)
    {
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(selector, "selector");
        double total = 0;
        int64_t n = 0;
        for (auto e = seq->GetTypedEnumerator(); e->MoveNext(); ++n)
            total += double(detail::Call(selector, e->get_TypedCurrent()));
        if (n == 0)
            scriptrt::RaiseNoElements();
        return total / double(n);
    }
    template<class S1, class S2>
    static bool SequenceEqual(const S1& first, const S2& second)
    {
        auto a = detail::ToSeq(first, "first")->GetTypedEnumerator();
        auto b = detail::ToSeq(second, "second")->GetTypedEnumerator();
        for (;;)
        {
            const bool ha = a->MoveNext(), hb = b->MoveNext();
            if (ha != hb)
                return false;
            if (!ha)
                return true;
            if (!scriptrt::EqualsOf(a->get_TypedCurrent(), b->get_TypedCurrent()))
                return false;
        }
    }

private:
    template<class S, class F>
    static auto Extreme(const S& source, F selector, int sign)
    {
        using T = detail::ElementOf<S>;
        using N = std::remove_cvref_t<decltype(detail::Call(selector, std::declval<T>()))>;
        auto seq = detail::ToSeq(source);
        detail::CheckCallable(selector, "selector");
        auto e = seq->GetTypedEnumerator();
        bool any = false;
        N best{};
        while (e->MoveNext())
        {
            N v = detail::Call(selector, e->get_TypedCurrent());
            if constexpr (std::is_floating_point_v<N>)
            {
                // NaN is the smallest value, as in the class library.
                if (!any || (sign > 0 ? (v > best || std::isnan(best)) : (v < best || std::isnan(v))))
                    best = v;
            }
            else if (!any || detail::CompareKeys<N>(v, best) * sign > 0)
                best = v;
            any = true;
        }
        if (!any)
        {
            if constexpr (scriptrt::detail::IsRef<N>::value)
                return N{};
            else
                scriptrt::RaiseNoElements();
        }
        return best;
    }
};

} // namespace System::Linq
