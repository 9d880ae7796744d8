#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

namespace twinsift {

// A read buffer that starts on a page boundary and spans whole pages. The kernel copies from the
// page cache into a page-aligned destination several times faster than into one that is not, so
// every buffer that file reads land in is one of these.
class PageBuffer {
public:
    static constexpr std::size_t kPage = 4096;

    PageBuffer() = default;
    explicit PageBuffer(std::size_t size) { Reserve(size); }

    // Makes room for at least `size` bytes; the contents are not kept when it grows.
    void Reserve(std::size_t size)
    {
        if (size <= m_size)
            return;
        const std::size_t rounded = (size + kPage - 1) / kPage * kPage;
        void* memory = std::aligned_alloc(kPage, rounded);
        if (!memory)
            throw std::bad_alloc();
        m_data.reset(static_cast<std::byte*>(memory));
        m_size = rounded;
    }

    std::byte* data() { return m_data.get(); }
    const std::byte* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }
    std::span<std::byte> span() { return {m_data.get(), m_size}; }

private:
    struct Free {
        void operator()(std::byte* p) const { std::free(p); }
    };
    std::unique_ptr<std::byte[], Free> m_data;
    std::size_t m_size = 0;
};

}  // namespace twinsift
