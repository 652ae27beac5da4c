#pragma once
// The one sort of every render loop: an introsort whose small ranges are insertion-sorted, whose
// pivots are medians of three (of nine above 64 elements) and which falls back to heap sort when
// its budget runs out. The loops pass the element count as the first budget.
//
//     SortRenderObjects(entries.begin(), entries.end(), int64_t(entries.size()), ForwardOpaqueLess{...});
//
// The comparator is a strict weak order "a before b".

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

// Ranges of at most this many elements are insertion-sorted.
constexpr ptrdiff_t kRenderSortInsertionLimit = 31;

namespace RenderSortDetail
{
template<class T, class Less>
void InsertionSort(T* first, T* last, Less& less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        if (!less(*i, *(i - 1)))
            continue;
        T value = std::move(*i);
        T* j = i;
        do
        {
            *j = std::move(*(j - 1));
            --j;
        } while (j > first && less(value, *(j - 1)));
        *j = std::move(value);
    }
}

template<class T, class Less>
T* Median(T* a, T* b, T* c, Less& less)
{
    if (less(*a, *b))
    {
        if (less(*b, *c))
            return b;
        return less(*a, *c) ? c : a;
    }
    if (less(*a, *c))
        return a;
    return less(*b, *c) ? c : b;
}
} // namespace RenderSortDetail

template<class T, class Less>
void SortRenderObjects(T* first, T* last, int64_t budget, Less less)
{
    using namespace RenderSortDetail;
    for (;;)
    {
        const ptrdiff_t count = last - first;
        if (count <= kRenderSortInsertionLimit)
        {
            if (count > 1)
                InsertionSort(first, last, less);
            return;
        }
        if (budget <= 0)
        {
            std::make_heap(first, last, less);
            std::sort_heap(first, last, less);
            return;
        }
        T* middle = first + count / 2;
        T* pivotAt;
        if (count > 64)
        {
            const ptrdiff_t eighth = count / 8;
            const ptrdiff_t quarter = count / 4;
            T* a = Median(first, first + eighth, first + quarter, less);
            T* b = Median(middle - eighth, middle, middle + eighth, less);
            T* c = Median(last - 1 - quarter, last - 1 - eighth, last - 1, less);
            pivotAt = Median(a, b, c, less);
        }
        else
            pivotAt = Median(first, middle, last - 1, less);
        // Partition around a copy of the pivot, kept at `first` until its place is known; both
        // scans stop on equal keys so runs of equal elements split evenly.
        std::swap(*first, *pivotAt);
        const T pivot = *first;
        T* i = first;
        T* j = last;
        for (;;)
        {
            do
                ++i;
            while (i < last && less(*i, pivot));
            do
                --j;
            while (less(pivot, *j));
            if (i >= j)
                break;
            std::swap(*i, *j);
        }
        std::swap(*first, *j);
        T* split = j; // the pivot's final place
        budget = budget / 2 + budget / 4;
        // Recurse into the smaller part, loop on the larger.
        if (split - first < last - (split + 1))
        {
            SortRenderObjects(first, split, budget, less);
            first = split + 1;
        }
        else
        {
            SortRenderObjects(split + 1, last, budget, less);
            last = split;
        }
    }
}
