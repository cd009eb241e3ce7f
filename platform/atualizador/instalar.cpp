// Installing a package: unpack beside the bundle, check, swap by rename.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/descritor.hpp"
#include "base/handle.hpp"
#include "platform/atualizador.hpp"

namespace plataforma {
namespace {

namespace fs = std::filesystem;
using velkora::Descritor;
using velkora::erro;
using velkora::Resultado;

using Leitor = velkora::Handle<archive, archive_read_free>;

std::string mensagem(archive* a, const char* padrao) {
    const char* m = archive_error_string(a);
    return m ? m : padrao;
}

// The entry's path inside the new folder; an error for absolute paths and any "..".
// "." alone (the folder itself) comes back empty.
Resultado<fs::path> caminho_interno(const char* nome) {
    if (!nome || !*nome) return erro("pacote: entrada sem nome");
    fs::path p(nome);
    if (p.is_absolute()) return erro(std::string("pacote: caminho absoluto: ") + nome);
    fs::path r;
    for (const auto& parte : p) {
        if (parte == "..") return erro(std::string("pacote: caminho sai da pasta: ") + nome);
        if (parte.empty() || parte == ".") continue;
        r /= parte;
    }
    return r;
}

// Lexically, from the link's folder: relative, and never above the new folder.
bool alvo_dentro(const fs::path& link, const char* alvo) {
    if (!alvo || !*alvo) return false;
    fs::path a(alvo);
    if (a.is_absolute()) return false;
    auto resolvido = (link.parent_path() / a).lexically_normal();
    return resolvido.empty() || *resolvido.begin() != "..";
}

bool dentro(const fs::path& p, const fs::path& raiz) {
    auto ip = p.begin();
    for (auto ir = raiz.begin(); ir != raiz.end(); ++ir, ++ip) {
        if (ir->empty() && std::next(ir) == raiz.end()) break;
        if (ip == p.end() || *ip != *ir) return false;
    }
    return true;
}

// Every folder on the way is created here or is a real folder: nothing is written
// through a link, even one that stays inside.
Resultado<void> preparar_pastas(const fs::path& raiz, const fs::path& rel) {
    fs::path atual = raiz;
    for (const auto& parte : rel.parent_path()) {
        atual /= parte;
        std::error_code ec;
        auto st = fs::symlink_status(atual, ec);
        if (st.type() == fs::file_type::not_found) {
            if (::mkdir(atual.c_str(), 0755) != 0) return erro("pacote: não criou " + atual.string());
        } else if (st.type() != fs::file_type::directory) {
            return erro("pacote: caminho passa por algo que não é pasta: " + rel.string());
        }
    }
    return {};
}

// All of a block at its offset, however many writes that takes.
bool gravar_em(int fd, const char* p, std::size_t tamanho, la_int64_t deslocamento) {
    while (tamanho > 0) {
        ssize_t n = ::pwrite(fd, p, tamanho, deslocamento);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        tamanho -= static_cast<std::size_t>(n);
        deslocamento += n;
    }
    return true;
}

// `restante` is what the whole package may still unpack; a file counts its stated size
// (a sparse one takes that much to anyone reading it) or the bytes written, the larger.
Resultado<void> gravar_arquivo(archive* a, archive_entry* e, const fs::path& destino, mode_t modo,
                               std::uint64_t& restante) {
    const auto excedeu = [] { return erro("pacote: maior que o limite depois de extraído"); };
    const std::uint64_t declarado = archive_entry_size_is_set(e) && archive_entry_size(e) > 0
                                        ? static_cast<std::uint64_t>(archive_entry_size(e))
                                        : 0;
    if (declarado > restante) return excedeu();
    std::uint64_t ocupado = declarado;
    Descritor fd(::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return erro("pacote: não criou " + destino.string());
    for (;;) {
        const void* bloco = nullptr;
        std::size_t tamanho = 0;
        la_int64_t deslocamento = 0;
        int r = archive_read_data_block(a, &bloco, &tamanho, &deslocamento);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK) return erro(std::string("pacote: ") + mensagem(a, "dados ilegíveis"));
        if (deslocamento < 0) return erro("pacote: dados ilegíveis");
        const auto fim = static_cast<std::uint64_t>(deslocamento) + tamanho;
        if (fim > restante) return excedeu();
        ocupado = std::max(ocupado, fim);
        if (!gravar_em(fd.get(), static_cast<const char*>(bloco), tamanho, deslocamento)) {
            return erro("pacote: falha ao gravar " + destino.string());
        }
    }
    // A sparse tail would leave the file short of its stated size.
    if (archive_entry_size_is_set(e) && ::ftruncate(fd.get(), archive_entry_size(e)) != 0) {
        return erro("pacote: falha ao gravar " + destino.string());
    }
    restante -= ocupado;
    if (::fchmod(fd.get(), modo & 0777) != 0) return erro("pacote: falha ao ajustar " + destino.string());
    if (!fd.fechar()) return erro("pacote: falha ao gravar " + destino.string());
    return {};
}

// A folder entry: made if new, kept if already a folder (its mode then set again).
Resultado<void> criar_pasta(const fs::path& destino, const fs::path& rel, mode_t modo) {
    std::error_code ec;
    auto st = fs::symlink_status(destino, ec);
    if (st.type() == fs::file_type::not_found) {
        if (::mkdir(destino.c_str(), 0700) != 0) return erro("pacote: não criou " + rel.string());
    } else if (st.type() != fs::file_type::directory) {
        return erro("pacote: entrada repetida: " + rel.string());
    }
    if (::chmod(destino.c_str(), (modo & 0777) | 0700) != 0)
        return erro("pacote: não ajustou " + rel.string());
    return {};
}

// Links through links can still lead out; resolve them for real once all exist.
Resultado<void> links_dentro(const fs::path& raiz,
                             const std::vector<std::pair<fs::path, std::string>>& links) {
    std::error_code ec;
    const auto raiz_real = fs::canonical(raiz, ec);
    if (ec) return erro("pacote: pasta nova sumiu");
    for (const auto& [link, alvo] : links) {
        auto real = fs::weakly_canonical(link.parent_path() / alvo, ec);
        if (ec || !dentro(real.lexically_normal(), raiz_real)) {
            return erro("pacote: vínculo aponta para fora: " + link.string());
        }
    }
    return {};
}

// A link entry whose target stays inside; `links` collects it for the final check.
Resultado<void> criar_link(archive_entry* e, const fs::path& destino, const fs::path& rel,
                           std::vector<std::pair<fs::path, std::string>>& links) {
    const char* alvo = archive_entry_symlink(e);
    if (!alvo_dentro(rel, alvo)) return erro("pacote: vínculo aponta para fora: " + rel.string());
    if (::symlink(alvo, destino.c_str()) != 0) return erro("pacote: não criou " + rel.string());
    links.emplace_back(destino, alvo);
    return {};
}

// One entry of the package, its header just read.
Resultado<void> extrair_entrada(archive* a, archive_entry* e, const fs::path& raiz, std::uint64_t& restante,
                                std::vector<std::pair<fs::path, std::string>>& links) {
    auto rel = caminho_interno(archive_entry_pathname(e));
    if (!rel) return erro(rel.erro());
    const auto tipo = archive_entry_filetype(e);
    const auto modo = static_cast<mode_t>(archive_entry_perm(e));
    if (rel->empty()) {
        if (tipo == AE_IFDIR) return {};  // "./", the folder itself
        return erro("pacote: entrada sem nome");
    }
    if (auto p = preparar_pastas(raiz, *rel); !p) return p;
    const fs::path destino = raiz / *rel;
    if (archive_entry_hardlink(e)) return erro("pacote: vínculo físico não suportado: " + rel->string());
    if (tipo == AE_IFDIR) return criar_pasta(destino, *rel, modo);
    if (tipo == AE_IFREG) return gravar_arquivo(a, e, destino, modo, restante);
    if (tipo == AE_IFLNK) return criar_link(e, destino, *rel, links);
    return erro("pacote: tipo de entrada não suportado: " + rel->string());
}

// The package's file read from its start with pread: nothing depends on, or moves, the
// descriptor's own offset.
struct Leitura {
    int fd;
    off_t deslocamento = 0;
    std::vector<char> bloco = std::vector<char>(std::size_t{1} << 16);
};

la_ssize_t ler_bloco(archive* a, void* dados, const void** bloco) noexcept {
    auto* l = static_cast<Leitura*>(dados);
    for (;;) {
        const ssize_t n = ::pread(l->fd, l->bloco.data(), l->bloco.size(), l->deslocamento);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            archive_set_error(a, errno, "arquivo do pacote ilegível");
            return -1;
        }
        l->deslocamento += n;
        *bloco = l->bloco.data();
        return n;
    }
}

Resultado<void> extrair(const Pacote& pacote, const fs::path& raiz, LimitesExtracao limites) {
    // Declared first: the reader points into it until freed.
    Leitura leitura{pacote.arquivo.get()};
    Leitor a(archive_read_new());
    if (!a) return erro("pacote: sem memória");
    if (archive_read_support_filter_gzip(a.get()) != ARCHIVE_OK ||
        archive_read_support_format_tar(a.get()) != ARCHIVE_OK ||
        archive_read_open(a.get(), &leitura, nullptr, &ler_bloco, nullptr) != ARCHIVE_OK) {
        return erro(std::string("pacote: ") + mensagem(a.get(), "formato não reconhecido"));
    }
    std::vector<std::pair<fs::path, std::string>> links;
    archive_entry* e = nullptr;
    std::uint64_t entradas = 0;
    int r;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        if (++entradas > limites.entradas) return erro("pacote: mais entradas que o limite");
        if (auto x = extrair_entrada(a.get(), e, raiz, limites.bytes, links); !x) return x;
    }
    if (r != ARCHIVE_EOF) return erro(std::string("pacote: ") + mensagem(a.get(), "ilegível"));

    return links_dentro(raiz, links);
}

// The two folders trade places; with no atomic exchange, two renames, undone on failure.
Resultado<void> trocar(const fs::path& novo, const fs::path& pasta) {
    if (::renameat2(AT_FDCWD, novo.c_str(), AT_FDCWD, pasta.c_str(), RENAME_EXCHANGE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return erro("não foi possível trocar as pastas");
    std::string modelo = (pasta.parent_path() / ("." + pasta.filename().string() + ".velho-XXXXXX")).string();
    if (!::mkdtemp(modelo.data())) return erro("não foi possível trocar as pastas");
    // Renaming a folder onto an empty folder replaces it.
    if (::rename(pasta.c_str(), modelo.c_str()) != 0) {
        ::rmdir(modelo.c_str());
        return erro("não foi possível trocar as pastas");
    }
    if (::rename(novo.c_str(), pasta.c_str()) != 0) {
        (void)::rename(modelo.c_str(), pasta.c_str());
        return erro("não foi possível trocar as pastas");
    }
    std::error_code ec;
    fs::remove_all(modelo, ec);
    return {};
}

}  // namespace

Resultado<fs::path> pasta_do_pacote(const fs::path& executavel, std::string_view identificador) {
    auto pasta = executavel.parent_path();
    if (identificador.empty() || pasta.filename().string() != identificador) {
        return erro("o programa não roda de uma pasta instalada: " + pasta.string());
    }
    return pasta;
}

Resultado<void> instalar_pacote(const Pacote& pacote, const fs::path& pasta, std::string_view programa,
                                LimitesExtracao limites) {
    struct stat st_pasta {};
    if (::lstat(pasta.c_str(), &st_pasta) != 0 || !S_ISDIR(st_pasta.st_mode)) {
        return erro("pasta instalada não encontrada: " + pasta.string());
    }
    std::string modelo = (pasta.parent_path() / ("." + pasta.filename().string() + ".novo-XXXXXX")).string();
    if (!::mkdtemp(modelo.data()))
        return erro("não foi possível criar a pasta nova ao lado de " + pasta.string());
    const fs::path novo = modelo;
    // Whatever happens, the folder beside the bundle does not stay behind.
    struct Limpar {
        fs::path p;
        ~Limpar() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } limpar{novo};

    if (auto r = extrair(pacote, novo, limites); !r) return r;
    struct stat st {};
    const fs::path exe = novo / std::string(programa);
    if (programa.empty() || ::lstat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !(st.st_mode & S_IXUSR)) {
        return erro("o pacote não traz o programa " + std::string(programa));
    }
    if (::chmod(novo.c_str(), st_pasta.st_mode & 07777) != 0)
        return erro("não foi possível ajustar a pasta nova");
    // After the swap, the temporary name holds the old bundle, which Limpar removes.
    return trocar(novo, pasta);
}

}  // namespace plataforma
