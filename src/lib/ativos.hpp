#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkora {

// The embedded pages, compiled in Brotli-compressed and decompressed per request.
// Any thread.
std::optional<std::string> buscar_ativo(std::string_view chave);

// What the local scheme answers for one request path (query and fragment
// already removed, still percent-encoded).
struct RespostaLocal {
    std::string chave;
    std::string corpo;
    std::string tipo;
    // The Content-Security-Policy header, for HTML pages only.
    std::optional<std::string> csp;
};

// Any thread.
RespostaLocal servir_local(std::string_view caminho);

// The header text for a page: the directives joined with "; ", with the script
// hashes and then the page's inline hashes after 'self' in script-src.
// Any thread.
std::string cabecalho_csp(const std::map<std::string, std::string>& diretivas,
                          const std::vector<std::string>& hashes_scripts,
                          const std::vector<std::string>& hashes_inline);

// The policy compiled into the client. "connect-src" names no endpoint: the page
// bridge is a script-message handler, not a network address.
// Any thread.
std::map<std::string, std::string> diretivas_csp();

// One Brotli stream decompressed whole; nothing for a broken or truncated stream.
// Any thread.
std::optional<std::string> descomprimir_brotli(std::string_view comprimido);

// Content type of an image or font, read from its first bytes.
// Any thread.
std::string tipo_por_conteudo(std::string_view dados);

// Generated with the asset table.
// Any thread, as every function below.
const std::vector<std::string>& hashes_scripts_globais();
const std::map<std::string, std::vector<std::string>>& hashes_scripts_inline();
std::vector<std::string> chaves_ativos();

}  // namespace velkora
