#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velkora {

// The whole content of a file, or none when it cannot be opened or read.
std::optional<std::string> ler_arquivo(const std::string& caminho);

// Writes every byte to the descriptor, retrying interrupted writes; a write that takes
// no bytes counts as a failure.
bool escrever_tudo(int fd, std::string_view bytes);

}  // namespace velkora
