#include "base/arquivos.hpp"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace velkora {

std::optional<std::string> ler_arquivo(const std::string& caminho) {
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string conteudo;
    char bloco[16384];
    for (;;) {
        const ssize_t lidos = ::read(fd, bloco, sizeof bloco);
        if (lidos < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (lidos == 0) break;
        conteudo.append(bloco, static_cast<std::size_t>(lidos));
    }
    ::close(fd);
    return conteudo;
}

bool escrever_tudo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t escritos = ::write(fd, bytes.data(), bytes.size());
        if (escritos < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (escritos == 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(escritos));
    }
    return true;
}

}  // namespace velkora
