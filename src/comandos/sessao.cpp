#include "comandos/sessao.hpp"

#include <mutex>

#include <unistd.h>

#include "base/arquivos.hpp"
#include "base/texto.hpp"
#include "comandos/estado.hpp"

namespace velkora {

namespace {

bool so_digitos(std::string_view parte, std::size_t maximo) {
    if (parte.empty() || parte.size() > maximo) return false;
    for (const char c : parte)
        if (c < '0' || c > '9') return false;
    return true;
}

bool hex_minusculo(std::string_view parte) {
    if (parte.size() != 32) return false;
    for (const char c : parte)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

bool token_valido(std::string_view texto) {
    const auto a = texto.find('_');
    if (a == std::string_view::npos) return false;
    const auto b = texto.find('_', a + 1);
    if (b == std::string_view::npos) return false;
    if (texto.find('_', b + 1) != std::string_view::npos) return false;
    return so_digitos(texto.substr(0, a), 20) && so_digitos(texto.substr(a + 1, b - a - 1), 12) &&
           hex_minusculo(texto.substr(b + 1));
}

std::optional<std::string> ler_sessao(const std::string& caminho) {
    const auto bytes = ler_arquivo(caminho);
    if (!bytes || !utf8_valido(*bytes)) return std::nullopt;
    const std::string_view token = aparar_espacos(*bytes);
    if (!token_valido(token)) return std::nullopt;
    return std::string(token);
}

void gravar_sessao(const std::string& caminho, const std::optional<std::string>& token) {
    if (!token) {
        ::unlink(caminho.c_str());
        return;
    }
    // Failures are not reported: the token in memory stays the truth for this run.
    (void)gravar_atomico(caminho, caminho + ".tmp", *token, kModoSoDono);
}

std::optional<std::string> ler_token(Estado& estado) { return estado.token.copia(); }

void definir_token(Estado& estado, std::optional<std::string> token) {
    estado.token.definir(std::move(token));
    // sessao.tmp is one name for every writer, so one write at a time. Each writer takes the
    // token current at its turn, so the file ends up as memory is after the later call.
    std::lock_guard escrita(estado.escrita_sessao);
    gravar_sessao(estado.caminho_sessao, ler_token(estado));
}

void limpar_sessao(Estado& estado) {
    definir_token(estado, std::nullopt);
    estado.perfil.com([](Perfil& p) { p.usuario.reset(); });
    salvar_perfil(estado);
}

}  // namespace velkora
