/*
 * Test helpers that run external programs, make minisign keys and signatures by calling the
 * minisign tool, list unlinked open files, and build .tar.gz archives in memory with libarchive.
 * gerar_chave runs before assinar, which needs its secret key file. Both go through rodar and
 * report failure as an empty optional.
 */
#include "apoio/pacote.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "apoio/pasta_temporaria.hpp"

namespace teste {

int rodar(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // All three standard streams go to /dev/null, so tool output does not mix with test
        // output; 127 is the exit code when execvp cannot start the program.
        int nulo = ::open("/dev/null", O_RDWR);
        ::dup2(nulo, 0);
        ::dup2(nulo, 1);
        ::dup2(nulo, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A child killed by a signal counts as not run (-1), like a failed fork.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::vector<std::string> arquivos_sem_nome() {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // Errors are skipped, since a descriptor may close while the folder is listed; Linux
        // appends " (deleted)" to the target of an unlinked file.
        auto alvo = std::filesystem::read_symlink(e.path(), ec).string();
        if (!ec && alvo.ends_with(" (deleted)")) r.push_back(alvo);
    }
    return r;
}

std::optional<ChaveTeste> gerar_chave(const std::filesystem::path& pasta, const std::string& nome) {
    ChaveTeste c{pasta / (nome + ".pub"), pasta / (nome + ".key"), {}};
    // -G makes a pair, -f overwrites existing files, and -W stores the secret key without a
    // password.
    if (rodar({"minisign", "-G", "-f", "-W", "-p", c.publica, "-s", c.secreta}) != 0) return std::nullopt;
    auto texto = ler_bytes(c.publica);
    if (texto.empty() || sodium_init() < 0) return std::nullopt;
    // The encoded length counts a terminating NUL, which the resize at the first NUL removes.
    std::string b64(sodium_base64_ENCODED_LEN(texto.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(texto.data()),
                      texto.size(), sodium_base64_VARIANT_ORIGINAL);
    b64.resize(b64.find('\0'));
    c.base64 = b64;
    return c;
}

std::optional<std::string> assinar(const ChaveTeste& chave, const std::filesystem::path& arquivo,
                                   Formato formato, const std::string& comentario) {
    auto sig = arquivo;
    sig += ".minisig";
    std::vector<std::string> args{"minisign", "-S", "-s", chave.secreta, "-m",
                                  arquivo,    "-x", sig,  "-t",          comentario};
    // -l asks for a legacy signature over the whole file instead of its prehash.
    if (formato == Formato::Legado) args.push_back("-l");
    if (rodar(args) != 0) return std::nullopt;
    return ler_bytes(sig);
}

std::string tar_gz(const std::vector<Entrada>& entradas) {
    // The archive is written into a fixed 4 MiB (1 << 22 bytes) buffer, and usado receives how
    // many bytes were written.
    std::vector<char> buffer(1 << 22);
    std::size_t usado = 0;
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    archive_write_open_memory(a, buffer.data(), buffer.size(), &usado);
    for (const auto& e : entradas) {
        archive_entry* en = archive_entry_new();
        archive_entry_set_pathname(en, e.nome.c_str());
        archive_entry_set_perm(en, static_cast<mode_t>(e.modo));
        switch (e.tipo) {
            case Entrada::Tipo::Arquivo:
                archive_entry_set_filetype(en, AE_IFREG);
                archive_entry_set_size(en, static_cast<la_int64_t>(e.conteudo.size()));
                break;
            case Entrada::Tipo::Pasta: archive_entry_set_filetype(en, AE_IFDIR); break;
            case Entrada::Tipo::Link:
                archive_entry_set_filetype(en, AE_IFLNK);
                archive_entry_set_symlink(en, e.conteudo.c_str());
                break;
            case Entrada::Tipo::VinculoFisico:
                archive_entry_set_filetype(en, AE_IFREG);
                // A hard link carries its target's name in conteudo and no data of its own.
                archive_entry_set_hardlink(en, e.conteudo.c_str());
                break;
        }
        archive_write_header(a, en);
        // Only regular files with content get data; folders, links and empty files are a header
        // alone.
        if (e.tipo == Entrada::Tipo::Arquivo && !e.conteudo.empty()) {
            archive_write_data(a, e.conteudo.data(), e.conteudo.size());
        }
        archive_entry_free(en);
    }
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buffer.data(), usado);
}

}  // namespace teste
