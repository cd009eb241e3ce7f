#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace velkora {

// The whole content of a file, or none when it cannot be opened or read.
std::optional<std::string> ler_arquivo(const std::string& caminho);

// For a file in a folder others may plant things in: a link at `caminho` is not followed,
// opening never waits (a FIFO), and anything but a regular file of at most `limite` bytes
// counts as unreadable (none).
std::optional<std::string> ler_arquivo_regular(const std::string& caminho, std::size_t limite);

// Writes every byte to the descriptor, retrying interrupted writes; a write that takes
// no bytes counts as a failure.
bool escrever_tudo(int fd, std::string_view bytes);

// How gravar_atomico makes its temporary file.
enum class Temporario {
    // Created or truncated, with the default permissions (0666 before the file-creation mask).
    Comum,
    // A leftover is deleted, then the file is made new (O_EXCL, never through a link) with the
    // default permissions: a link planted at the temporary name is never written through.
    Novo,
    // As Novo, with 0600: private bytes never land in a file that someone else created or
    // widened.
    Privado,
};

// Replaces `caminho` with `bytes` in one step: creates the missing folders of `caminho`
// (a failure there is left to the open to report), writes the whole of `bytes` to `temporario`
// and renames it over `caminho`. When the temporary file cannot be made, written or closed,
// `caminho` is left as it was and a failed write leaves `temporario` behind. Nothing is synced
// to disk. `temporario` must be in the same folder as `caminho`.
Resultado<void> gravar_atomico(const std::string& caminho, const std::string& temporario,
                               std::string_view bytes, Temporario modo);

// The running program's own file (/proc/self/exe), or empty when the system does not say.
std::string executavel_atual();

}  // namespace velkora
