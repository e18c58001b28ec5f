#pragma once

#include "core/grid.h"

namespace tower {

// Makes `grid` n x n for a pass that writes every value: a grid already of
// that size is left as it is, sparing a pass of writes that would be
// overwritten anyway.
template <class T>
void SizeForOverwrite(Grid<T>& grid, int n) {
    if (grid.size() != n) grid.reset(n);
}

}  // namespace tower
