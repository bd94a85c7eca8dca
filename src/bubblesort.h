#pragma once

// The bubble sort the program demonstrates, in its plainest form: for a series
// with highest index h it makes h + 1 passes, pass i carrying the largest of
// elements 0..i up to index i by exchanging neighbours that stand in the wrong
// order. Only a strictly greater left neighbour is exchanged, so equal values
// never change places, and no pass is skipped when the series is already in
// order: ten elements always take 45 comparisons.

#include <cstddef>
#include <vector>

template<typename T> void bubbleSort(std::vector<T> &zahlen)
{
    for (std::size_t i = zahlen.size(); i-- > 0;) {
        for (std::size_t j = 0; j < i; ++j) {
            if (zahlen[j] > zahlen[j + 1]) {
                T gehalten = zahlen[j];
                zahlen[j] = zahlen[j + 1];
                zahlen[j + 1] = gehalten;
            }
        }
    }
}
