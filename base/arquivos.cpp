#include "base/arquivos.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/descritor.hpp"

namespace velkora {

namespace {

// The descriptor's bytes to its end; none on a read error or past the limit.
std::optional<std::string> ler_ate_o_fim(const Descritor& fd, std::size_t limite) {
    std::string conteudo;
    char bloco[16384];
    for (;;) {
        const ssize_t lidos = ::read(fd.get(), bloco, sizeof bloco);
        if (lidos < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (lidos == 0) return conteudo;
        if (conteudo.size() + static_cast<std::size_t>(lidos) > limite) return std::nullopt;
        conteudo.append(bloco, static_cast<std::size_t>(lidos));
    }
}

}  // namespace

std::optional<std::string> ler_arquivo(const std::string& caminho, std::size_t limite) {
    const Descritor fd(::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // The limit holds for the bytes read, not the size above: the file may grow meanwhile.
    return ler_ate_o_fim(fd, limite);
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

namespace {

Erro erro_do_sistema(const std::string& o_que, const std::string& caminho, int numero) {
    std::string texto = o_que + " " + caminho;
    // A write that takes no bytes leaves no error number.
    if (numero != 0) texto += ": " + std::generic_category().message(numero);
    return erro(std::move(texto));
}

// The files whose last write failed and was said so: a file that keeps failing (a full disk
// under a file rewritten every minute) is said once, until a write of it succeeds again.
class FalhasDitas {
public:
    void falhou(const std::string& caminho, const std::string& motivo) {
        const std::lock_guard trava(m_trava);
        if (!m_ditas.insert(caminho).second) return;
        std::fprintf(stderr, "não foi possível salvar %s (%s)\n", caminho.c_str(), motivo.c_str());
        std::fflush(stderr);
    }
    void gravou(const std::string& caminho) {
        const std::lock_guard trava(m_trava);
        m_ditas.erase(caminho);
    }

private:
    std::mutex m_trava;
    std::set<std::string> m_ditas;
};

FalhasDitas& falhas_ditas() {
    static FalhasDitas falhas;
    return falhas;
}

// Flushes the folder's entries, so a rename in it outlasts a power cut. Where the folder cannot
// be opened or flushed, the file's own flush stands alone.
void sincronizar_pasta(const std::filesystem::path& pasta) {
    const Descritor fd(::open(pasta.empty() ? "." : pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) (void)::fsync(fd.get());
}

Resultado<void> gravar(const std::string& caminho, const std::string& temporario, std::string_view bytes,
                       std::optional<mode_t> modo) {
    const std::filesystem::path destino(caminho);
    std::error_code ignorado;
    if (destino.has_parent_path()) std::filesystem::create_directories(destino.parent_path(), ignorado);

    // A leftover, or a link someone planted at the name, goes; a file made new by this open is
    // ours alone. It starts private and only then gets its mode, so it is never wider than asked.
    ::unlink(temporario.c_str());
    Descritor fd(::open(temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        modo ? mode_t{0600} : mode_t{0666}));
    if (!fd) return erro_do_sistema("cannot create", temporario, errno);
    // From here the temporary file is ours: a failure takes it away, so none is left behind.
    auto falha = [&](const char* o_que) {
        const int numero = errno;
        ::unlink(temporario.c_str());
        return erro_do_sistema(o_que, temporario, numero);
    };
    if (modo && ::fchmod(fd.get(), *modo) != 0) return falha("cannot set the mode of");
    errno = 0;
    if (!escrever_tudo(fd.get(), bytes)) return falha("cannot write");
    // On disk before it takes the name: a rename the disk keeps over a file it lost would leave
    // the name empty after a power cut.
    if (::fsync(fd.get()) != 0) return falha("cannot flush");
    // A failed close can mean lost bytes, so it stops the rename like a failed write.
    if (!fd.fechar()) return falha("cannot close");
    if (::rename(temporario.c_str(), caminho.c_str()) != 0) return falha("cannot rename");
    sincronizar_pasta(destino.parent_path());
    return {};
}

}  // namespace

Resultado<void> gravar_atomico(const std::string& caminho, const std::string& temporario,
                               std::string_view bytes, std::optional<mode_t> modo) {
    auto r = gravar(caminho, temporario, bytes, modo);
    if (r)
        falhas_ditas().gravou(caminho);
    else
        falhas_ditas().falhou(caminho, r.erro());
    return r;
}

std::string executavel_atual() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

}  // namespace velkora
