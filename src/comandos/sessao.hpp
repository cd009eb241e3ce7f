#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velkora {

struct Estado;

bool token_valido(std::string_view texto);
// The token held in the session file at start-up, or none. The file is never changed.
std::optional<std::string> ler_sessao(const std::string& caminho);
// Writes the token through sessao.tmp (0600), or deletes the file for none.
void gravar_sessao(const std::string& caminho, const std::optional<std::string>& token);

std::optional<std::string> ler_token(Estado& estado);
void definir_token(Estado& estado, std::optional<std::string> token);
void limpar_sessao(Estado& estado);

}  // namespace velkora
