#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velkora {

struct Estado;

// Any thread.
bool token_valido(std::string_view texto);
// The token held in the session file at start-up, or none. The file is never changed.
// Any thread.
std::optional<std::string> ler_sessao(const std::string& caminho);
// Writes the token through sessao.tmp (0600), or deletes the file for none.
// Any thread.
void gravar_sessao(const std::string& caminho, const std::optional<std::string>& token);

// Any thread.
std::optional<std::string> ler_token(Estado& estado);
// Any thread.
void definir_token(Estado& estado, std::optional<std::string> token);
// Any thread.
void limpar_sessao(Estado& estado);

}  // namespace velkora
