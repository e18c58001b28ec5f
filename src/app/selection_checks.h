#pragma once

#include <optional>
#include <string>

#include "core/grid.h"
#include "core/selection_rectangle.h"

namespace tower {

// Checks on confirmed selections. Each returns the reason, for the user, why
// a later step could not use the selection, or nothing when it can. Corner
// coordinates count as grid indices rounded half to even, as the measurements
// use them.

// Corners 0 and 3 lie on the n x n grid.
std::optional<std::string> CheckInsideGrid(const SelectionRectangle& r, int n);

// The tower rectangle for the volume: on the grid, drawn right and down, with
// an area (at least 2 points across and down). A reversed or flat box would
// give a volume of 0 that looks like a measurement.
std::optional<std::string> CheckTowerBox(const SelectionRectangle& r, int n);

// The second tower rectangle: on the grid, drawn right and down, at least 3
// points across and down (the top plane needs two steps each way). The
// averages count points in 64 bits, so a large rectangle is fine.
std::optional<std::string> CheckTowerAgain(const SelectionRectangle& r, int n);

// The roughness area: on the grid, drawn right and down (or a line), at least
// 2 points (a standard deviation needs two).
std::optional<std::string> CheckRoughnessArea(const SelectionRectangle& r, int n);

// The line weight carries the tilt plane and the paraboloid: at least three
// weighted rows.
std::optional<std::string> CheckLineWeight(const WeightMatrix& lineWeight);

// The low-area weight carries the bottom plane: its points do not all lie on
// one straight line.
std::optional<std::string> CheckLowAreaWeight(const WeightMatrix& lowAreaWeight);

}  // namespace tower
