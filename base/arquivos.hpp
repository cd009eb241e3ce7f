#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "base/resultado.hpp"

namespace velkora {

// The cap on a file the app keeps for itself, far above anything it writes there.
inline constexpr std::size_t kLimiteArquivo = std::size_t{1} << 20;

// The one reader of the files the app keeps, which any process of the user can replace: a link
// at `caminho` is not followed, opening never waits (a FIFO), and anything but a regular file of
// at most `limite` bytes counts as unreadable (none), as a missing file does.
std::optional<std::string> ler_arquivo(const std::string& caminho, std::size_t limite = kLimiteArquivo);

// Writes every byte to the descriptor, retrying interrupted writes; a write that takes
// no bytes counts as a failure.
bool escrever_tudo(int fd, std::string_view bytes);

// The permissions gravar_atomico gives a file that is not set to an exact mode: 0666 less the
// file-creation mask, as any program's new file.
inline constexpr std::optional<mode_t> kModoDaMascara = std::nullopt;
// A file only its owner may read or write.
inline constexpr mode_t kModoSoDono = 0600;

// The one writer of the files the app keeps. Replaces `caminho` with `bytes` in one step: creates
// the missing folders of `caminho` (a failure there is left to the open to report), deletes a
// leftover `temporario`, makes it new (never through a link planted there), gives it `modo` on
// the descriptor whatever the file-creation mask, writes the whole of `bytes`, flushes it to disk,
// renames it over `caminho` (a link at `caminho` is replaced, never followed) and flushes the
// folder where it can be opened. When any step fails, `caminho` is left as it was, the temporary
// file this call made is removed, and standard error says which file could not be saved and why:
// once, until a write of that file succeeds again. `temporario` must be in the same folder as
// `caminho`. Any thread.
Resultado<void> gravar_atomico(const std::string& caminho, const std::string& temporario,
                               std::string_view bytes, std::optional<mode_t> modo);

// The running program's own file (/proc/self/exe), or empty when the system does not say.
std::string executavel_atual();

}  // namespace velkora
