#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace twinsift {

// Owns one open file descriptor of the Linux platform code and closes it when dropped.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    explicit operator bool() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// Whether an open failed only because the process, or the whole system, holds as many
// descriptors as it may: then it may well succeed once some are let go.
inline bool OutOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE;
}

}  // namespace twinsift
