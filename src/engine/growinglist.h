#pragma once

#include "listmemory.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

namespace twinsift {

// A list of plain values (copied byte for byte) that grows in place: its storage is a mapping of
// its own (ListMemory), which the system enlarges by moving pages, not by copying them. A
// std::vector that grows holds its old and its new storage at once while it copies; this list
// never does, and its room beyond its size costs no memory until written. For the few lists
// large enough for that to matter, such as the rows of a list of a million files; the interface
// is std::vector's, as far as they use it.
template <typename T>
class GrowingList {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "the list moves its values by moving their bytes");

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<T*>;
    using const_reverse_iterator = std::reverse_iterator<const T*>;

    GrowingList() = default;
    explicit GrowingList(std::size_t count) { resize(count); }
    GrowingList(std::initializer_list<T> values)
    {
        reserve(values.size());
        std::copy(values.begin(), values.end(), m_data);
        m_size = values.size();
    }
    GrowingList(const GrowingList& other) : GrowingList() { *this = other; }
    GrowingList(GrowingList&& other) noexcept { swap(other); }
    ~GrowingList() { Release(); }

    GrowingList& operator=(const GrowingList& other)
    {
        if (this != &other) {
            clear();
            reserve(other.m_size);
            if (other.m_size != 0)
                std::memcpy(static_cast<void*>(m_data), other.m_data, other.m_size * sizeof(T));
            m_size = other.m_size;
        }
        return *this;
    }
    GrowingList& operator=(GrowingList&& other) noexcept
    {
        GrowingList(std::move(other)).swap(*this);
        return *this;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return m_bytes / sizeof(T); }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    T& front() { return m_data[0]; }
    const T& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }

    // Room for `count` values; the list grows at least twofold, which costs only addresses.
    void reserve(std::size_t count)
    {
        if (count <= capacity())
            return;
        const std::size_t page = ListMemoryPage();
        std::size_t bytes = std::max(count, 2 * capacity()) * sizeof(T);
        bytes = (bytes + page - 1) / page * page;
        m_data = static_cast<T*>(m_data == nullptr ? MapListMemory(bytes) : GrowListMemory(m_data, m_bytes, bytes));
        m_bytes = bytes;
    }
    void resize(std::size_t count)
    {
        reserve(count);
        for (std::size_t i = m_size; i < count; ++i)
            new (m_data + i) T();
        m_size = count;
    }
    void push_back(const T& value)
    {
        reserve(m_size + 1);
        m_data[m_size++] = value;
    }
    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        reserve(m_size + 1);
        return *new (m_data + m_size++) T{std::forward<Args>(args)...};
    }
    // Keeps the storage, as std::vector does.
    void clear() { m_size = 0; }
    void swap(GrowingList& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_bytes, other.m_bytes);
    }

private:
    void Release()
    {
        if (m_data != nullptr)
            UnmapListMemory(m_data, m_bytes);
        m_data = nullptr;
        m_size = m_bytes = 0;
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_bytes = 0;  // the mapping's size, whole pages
};

}  // namespace twinsift
