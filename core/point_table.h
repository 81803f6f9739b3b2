#pragma once
// A two-dimensional array indexed (item, point) whose items vary fastest: the
// items of one point (one data-table row, one waveform) are contiguous, and the
// whole table is one block of memory in exactly the layout of the raw log's
// waveform block, so a block can be read or written with one call on data().
//
// A table behaves as a value: a copy holds memory of its own.
//
// Counts are element counts; the log's stored upper bounds are counts minus one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace core {

namespace table_memory {

// Tables of at least this many bytes get memory of their own from the system
// (zeros, in huge pages where the system offers them, else made present in
// one call) rather than from the heap.
inline constexpr std::size_t kLargeBytes = std::size_t{4} << 20;
// A table that a read is about to fill whole (a log's waveform block) gets
// such memory from this size on, so that the read is the first to write it:
// neither a fill of zeros nor a fault per page comes before it. Smaller ones
// come from the heap and are filled with zeros.
inline constexpr std::size_t kFreshBytes = std::size_t{256} << 10;
// present: the pages are made present now (for memory about to be filled
// whole); else each comes as it is first written.
void* allocateLarge(std::size_t bytes, bool present = true);
void freeLarge(void* p, std::size_t bytes);
// For tests: 1 takes the system to give huge pages when asked, 0 to give none
// (the pages are then made present in one call), -1 asks the system again.
void useHugePagesForTesting(int on);

// Readies the process heap for the smaller tables and texts of a log being
// opened or of headers read one after another: blocks under kLargeBytes come
// from the heap rather than from mappings of their own and freed heap memory
// is kept (set once per process), and the heap grows by a stretch of about
// `stretch` bytes made present in one call, when that is more than any stretch
// made present before (the rest of a call then does nothing). A fresh process
// otherwise makes each heap page present with a fault of its own the first
// time it is written, which on virtual machines costs as much as writing the
// page many times over; a stretch larger than the work needs costs as much
// per page. Only hints to the allocator and the system: where either refuses,
// memory comes as before.
inline constexpr std::size_t kHeapStretch = std::size_t{3} << 19;
void prepareHeap(std::size_t stretch = kHeapStretch);

// The tables' allocator: large tables as above, and every table of an
// allocator made with fromSystem set (whatever its size), its pages made
// present at once unless made with untouched set; elements added without a
// value are default-initialised (numbers are left as the memory holds them).
// Memory keeps its allocator when a table is moved or swapped; a copy is made
// with the default one.
template <typename T>
struct Allocator {
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;
    using is_always_equal = std::false_type;
    Allocator() = default;
    explicit Allocator(bool systemAlways, bool leaveUntouched = false) noexcept
        : fromSystem(systemAlways), untouched(leaveUntouched) {}
    template <typename U>
    Allocator(const Allocator<U>& other) noexcept
        : fromSystem(other.fromSystem), untouched(other.untouched) {}
    Allocator select_on_container_copy_construction() const noexcept { return {}; }
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (systemMemory(bytes)) return static_cast<T*>(allocateLarge(bytes, !untouched));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (systemMemory(n * sizeof(T)))
            freeLarge(p, n * sizeof(T));
        else
            std::allocator<T>().deallocate(p, n);
    }
    bool systemMemory(std::size_t bytes) const noexcept {
        return (fromSystem || bytes >= kLargeBytes) && alignof(T) <= 4096;
    }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const Allocator<U>& other) const noexcept {
        return fromSystem == other.fromSystem && untouched == other.untouched;
    }

    bool fromSystem = false;
    bool untouched = false;
};

}  // namespace table_memory

template <typename T>
class PointTable {
  public:
    PointTable() = default;
    PointTable(std::int32_t items, std::int32_t points, const T& fill = T{}) { assign(items, points, fill); }
    PointTable(const PointTable& other) : own_(other.own_), items_(other.items_), points_(other.points_) {
        useOwn();
    }
    PointTable(PointTable&& other) noexcept { take(other); }
    PointTable& operator=(const PointTable& other) {
        if (this != &other) {
            Storage copy(other.own_);  // a failed copy leaves this table as it was
            own_ = std::move(copy);
            items_ = other.items_;
            points_ = other.points_;
            useOwn();
        }
        return *this;
    }
    PointTable& operator=(PointTable&& other) noexcept {
        if (this != &other) take(other);
        return *this;
    }
    ~PointTable() = default;

    std::int32_t itemCount() const { return items_; }
    std::int32_t pointCount() const { return points_; }
    bool empty() const { return size_ == 0; }

    // Unchecked element access (item fastest).
    T& operator()(std::int32_t item, std::int32_t point) {
        return data_[static_cast<std::size_t>(point) * static_cast<std::size_t>(items_) + static_cast<std::size_t>(item)];
    }
    const T& operator()(std::int32_t item, std::int32_t point) const {
        return data_[static_cast<std::size_t>(point) * static_cast<std::size_t>(items_) + static_cast<std::size_t>(item)];
    }
    // Checked element access: std::out_of_range outside the table.
    T& at(std::int32_t item, std::int32_t point) {
        check(item, point);
        return (*this)(item, point);
    }
    const T& at(std::int32_t item, std::int32_t point) const {
        check(item, point);
        return (*this)(item, point);
    }

    // The items of one point, contiguous (std::out_of_range outside the table).
    std::span<T> point(std::int32_t p) {
        checkPoint(p);
        return {data_ + static_cast<std::size_t>(p) * static_cast<std::size_t>(items_), static_cast<std::size_t>(items_)};
    }
    std::span<const T> point(std::int32_t p) const {
        checkPoint(p);
        return {data_ + static_cast<std::size_t>(p) * static_cast<std::size_t>(items_), static_cast<std::size_t>(items_)};
    }

    // The whole block, point after point.
    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::span<T> elements() { return {data_, size_}; }
    std::span<const T> elements() const { return {data_, size_}; }
    // A copy of every element, point after point.
    std::vector<T> values() const { return std::vector<T>(data_, data_ + size_); }

    // New shape, every element set to fill (the old contents are dropped).
    void assign(std::int32_t items, std::int32_t points, const T& fill = T{}) {
        const std::size_t n = count(items, points);
        const T value = fill;  // fill may be an element of this table
        own_.assign(n, value);
        items_ = items;
        points_ = points;
        useOwn();
    }
    // New shape in memory of the table's own that nothing has used yet: the
    // old contents and memory are dropped first, and every element is T{}
    // (tables of table_memory::kFreshBytes and more get that from the system
    // without writing them).
    void assignFresh(std::int32_t items, std::int32_t points) { fresh(items, points, false); }
    // The same for a table that is written point by point over a long while
    // (a log being recorded): from table_memory::kFreshBytes on, each page of
    // it comes from the system, cleared, only as it is first written, so that
    // a table sized for the longest log costs next to nothing until it fills.
    void assignUntouched(std::int32_t items, std::int32_t points) { fresh(items, points, true); }
    // Changes the number of points keeping the contents of the points that stay;
    // added points are set to fill. (A trim at log end, a growth while loading.)
    void resizePoints(std::int32_t points, const T& fill = T{}) {
        const std::size_t n = count(items_, points);
        const T value = fill;
        own_.resize(n, value);
        points_ = points;
        useOwn();
    }
    void clear() {
        own_.clear();
        items_ = 0;
        points_ = 0;
        useOwn();
    }

  private:
    using Storage = std::vector<T, table_memory::Allocator<T>>;

    void fresh(std::int32_t items, std::int32_t points, bool untouched) {
        const std::size_t n = count(items, points);
        const bool system =
            std::is_trivially_default_constructible_v<T> && n * sizeof(T) >= table_memory::kFreshBytes;
        Storage(table_memory::Allocator<T>(system, untouched)).swap(own_);
        items_ = 0;
        points_ = 0;
        useOwn();
        own_.reserve(n);
        if (system)
            own_.resize(n);  // already zeros
        else
            own_.assign(n, T{});
        items_ = items;
        points_ = points;
        useOwn();
    }

    static std::size_t count(std::int32_t items, std::int32_t points) {
        if (items < 0 || points < 0) throw std::invalid_argument("PointTable: negative size");
        return static_cast<std::size_t>(items) * static_cast<std::size_t>(points);
    }
    void useOwn() {
        data_ = own_.data();
        size_ = own_.size();
    }
    void take(PointTable& other) noexcept {
        own_ = std::move(other.own_);
        useOwn();
        items_ = other.items_;
        points_ = other.points_;
        other.own_.clear();
        other.items_ = 0;
        other.points_ = 0;
        other.useOwn();
    }
    void check(std::int32_t item, std::int32_t point) const {
        if (item < 0 || item >= items_ || point < 0 || point >= points_)
            throw std::out_of_range("PointTable: element (" + std::to_string(item) + ", " + std::to_string(point) +
                                    ") outside the table");
    }
    void checkPoint(std::int32_t p) const {
        if (p < 0 || p >= points_)
            throw std::out_of_range("PointTable: point " + std::to_string(p) + " outside the table");
    }

    Storage own_;
    T* data_ = nullptr;  // own_.data()
    std::size_t size_ = 0;
    std::int32_t items_ = 0;
    std::int32_t points_ = 0;
};

}  // namespace core
