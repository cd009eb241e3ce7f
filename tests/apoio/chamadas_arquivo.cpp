/*
 * Records fsync and rename calls for tests, and can make fsync fail, by interposing both: the
 * program's own definitions win the dynamic link, and each forwards to the C library's version
 * found with dlsym(RTLD_NEXT). One process-wide record, guarded by a mutex, holds whether
 * recording is on, the errno to inject and the log. Chamadas turns recording on for its lifetime.
 */
#include "apoio/chamadas_arquivo.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Registro {
    std::mutex trava;
    bool ligado = false;
    int erro_fsync = 0;
    std::vector<std::string> feitas;
};

Registro& registro() {
    // A function-local static, so the record exists on first use even when a call arrives during
    // static initialization.
    static Registro r;
    return r;
}

std::string caminho_do_descritor(int fd) {
    std::array<char, 4096> destino{};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink writes no terminator, so the string is built from the count it returns; "?" when
    // the link cannot be read.
    const ssize_t n = ::readlink(link.c_str(), destino.data(), destino.size() - 1);
    return n < 0 ? std::string("?") : std::string(destino.data(), static_cast<std::size_t>(n));
}

template <class F>
F proxima(const char* nome) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym answers an untyped address.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nome));
}

}  // namespace

// Defined in the program, these come before the C library's for every call in it, the writer's
// included; each passes on to the library's own.
extern "C" int fsync(int fd) {
    // Resolved once, on the first call.
    static const auto real = proxima<int (*)(int)>("fsync");
    auto& r = registro();
    {
        const std::lock_guard trava(r.trava);
        if (r.ligado) {
            r.feitas.push_back("fsync " + caminho_do_descritor(fd));
            if (r.erro_fsync != 0) {
                errno = r.erro_fsync;
                // The injected failure returns before the real fsync is called, so nothing is
                // flushed.
                return -1;
            }
        }
    }
    // Called after the lock is released.
    return real(fd);
}

extern "C" int rename(const char* de, const char* para) noexcept {
    static const auto real = proxima<int (*)(const char*, const char*)>("rename");
    auto& r = registro();
    {
        const std::lock_guard trava(r.trava);
        if (r.ligado) r.feitas.push_back(std::string("rename ") + de + " " + para);
    }
    return real(de, para);
}

namespace teste {

Chamadas::Chamadas(int erro_fsync) {
    auto& r = registro();
    const std::lock_guard trava(r.trava);
    r.ligado = true;
    r.erro_fsync = erro_fsync;
    r.feitas.clear();
}

Chamadas::~Chamadas() {
    auto& r = registro();
    const std::lock_guard trava(r.trava);
    r.ligado = false;
    r.erro_fsync = 0;
}

std::vector<std::string> Chamadas::feitas() const {
    auto& r = registro();
    const std::lock_guard trava(r.trava);
    return r.feitas;
}

}  // namespace teste
