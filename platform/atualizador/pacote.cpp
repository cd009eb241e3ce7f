// The package on disk while it waits: a file nobody else can open by name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/atualizador.hpp"

namespace plataforma {

using velkora::Descritor;
using velkora::erro;
using velkora::Resultado;

Resultado<Pacote> pacote_temporario(const std::filesystem::path& pasta) {
    // O_EXCL keeps the nameless file from ever being linked into the folder.
    Descritor fd(::open(pasta.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) {
        // Only a file system without nameless files falls back to a name, unlinked at once.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return erro("não foi possível criar o arquivo do pacote em " + pasta.string());
        }
        std::string modelo = (pasta / ".velkora-pacote-XXXXXX").string();
        fd = Descritor(::mkostemp(modelo.data(), O_CLOEXEC));
        if (!fd) return erro("não foi possível criar o arquivo do pacote em " + pasta.string());
        if (::unlink(modelo.c_str()) != 0) {
            return erro("não foi possível criar o arquivo do pacote em " + pasta.string());
        }
    }
    // The mode is the descriptor's own, whatever the umask made of it.
    if (::fchmod(fd.get(), 0600) != 0) return erro("não foi possível ajustar o arquivo do pacote");
    return Pacote{std::move(fd)};
}

}  // namespace plataforma
