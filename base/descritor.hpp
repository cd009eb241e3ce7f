#pragma once

#include <unistd.h>

#include <utility>

namespace velkora {

// The one owner of a file descriptor; closed with its owner unless fechar() closed it first.
class Descritor {
public:
    Descritor() = default;
    // Takes the descriptor; a negative one (a failed open) holds nothing.
    explicit Descritor(int fd) noexcept : m_fd(fd < 0 ? -1 : fd) {}
    Descritor(Descritor&& o) noexcept : m_fd(std::exchange(o.m_fd, -1)) {}
    Descritor& operator=(Descritor o) noexcept {
        std::swap(m_fd, o.m_fd);
        return *this;
    }
    ~Descritor() {
        if (m_fd >= 0) ::close(m_fd);
    }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

    // Closes now and tells whether the close succeeded: for a written file, whether the
    // data reached it. The descriptor is gone either way.
    bool fechar() noexcept {
        if (m_fd < 0) return false;
        return ::close(std::exchange(m_fd, -1)) == 0;
    }

private:
    int m_fd = -1;
};

}  // namespace velkora
