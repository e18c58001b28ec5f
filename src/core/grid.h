#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace tower {

// Leaves the elements a vector adds default-initialised (a double is not
// written), so a grid about to be overwritten is not first filled with
// zeros; the kernel hands out fresh pages zeroed anyway. Elements given a
// value are built with it as usual.
template <class T>
struct NoFillAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = NoFillAllocator<U>;
    };
    NoFillAllocator() = default;
    template <class U>
    NoFillAllocator(const NoFillAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// An N x N grid addressed (x, y), 0 <= x, y < N. x is the position within a
// group of N consecutive file values, y the group number. Storage keeps
// (x, y) next to (x, y + 1), so the x-outer, y-inner passes that every sum of
// the program uses walk memory contiguously.
//
// A grid is a copyable value. reset() refills it for a new image and keeps the
// allocation, so large grids are not paid for again image after image.
template <class T>
class Grid {
public:
    using value_type = T;

    Grid() = default;
    explicit Grid(int n, T fill = T{}) { reset(n, fill); }

    // Side N; 0 for an empty grid.
    int size() const { return n_; }
    bool empty() const { return n_ == 0; }

    // True when (x, y) addresses a point of the grid.
    bool contains(long long x, long long y) const { return x >= 0 && y >= 0 && x < n_ && y < n_; }

    T& operator()(int x, int y) {
        assert(contains(x, y));
        return data_[static_cast<std::size_t>(x) * n_ + y];
    }
    const T& operator()(int x, int y) const {
        assert(contains(x, y));
        return data_[static_cast<std::size_t>(x) * n_ + y];
    }

    // The N values of one x, y = 0 .. N-1, contiguous.
    std::span<T> column(int x) {
        assert(x >= 0 && x < n_);
        return {data_.data() + static_cast<std::size_t>(x) * n_, static_cast<std::size_t>(n_)};
    }
    std::span<const T> column(int x) const {
        assert(x >= 0 && x < n_);
        return {data_.data() + static_cast<std::size_t>(x) * n_, static_cast<std::size_t>(n_)};
    }

    // All N*N values in storage order (x outer, y inner).
    std::span<T> values() { return data_; }
    std::span<const T> values() const { return data_; }

    // Makes the grid N x N with every value `fill`, reusing the allocation.
    void reset(int n, T fill = T{}) {
        assert(n >= 0);
        n_ = n;
        data_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), fill);
    }

    // Makes the grid N x N for a pass that writes every value before any is
    // read: the values are left as they are (stale, or unwritten in new
    // memory), sparing a pass of writes.
    void resizeForOverwrite(int n) {
        assert(n >= 0);
        n_ = n;
        data_.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    }

    void fill(T value) { std::fill(data_.begin(), data_.end(), value); }

    friend bool operator==(const Grid&, const Grid&) = default;

private:
    int n_ = 0;
    std::vector<T, NoFillAllocator<T>> data_;
};

using HeightMatrix = Grid<double>;   // heights, doubles
using WeightMatrix = Grid<int16_t>;  // 0 or 1: which points count in a fit
using PlaneMatrix = Grid<int32_t>;   // a plane evaluated and rounded at every point

}  // namespace tower
