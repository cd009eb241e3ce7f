#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"
#include "platform/http.hpp"
#include "platform/url.hpp"

namespace velkora {

inline constexpr std::string_view kCabecalhoToken = "X-Velkora-App-Token";
inline constexpr std::chrono::milliseconds kPrazoSonda{9000};

// The class of one answer of the service; the calling Parts act on `classe`.
struct Resposta {
    enum class Classe { Ok, Expirada, Offline, Erro };

    Classe classe = Classe::Offline;
    nlohmann::json corpo;  // the answer's body, for Ok only
    std::string erro;      // the text for the user, for Erro only

    static Resposta ok(nlohmann::json corpo) { return {Classe::Ok, std::move(corpo), {}}; }
    static Resposta expirada() { return {Classe::Expirada, nullptr, {}}; }
    static Resposta offline() { return {Classe::Offline, nullptr, {}}; }
    static Resposta com_erro(std::string texto) { return {Classe::Erro, nullptr, std::move(texto)}; }
};

// The settings of the one shared client, which the composition root builds.
// Any thread.
plataforma::ConfigHttp config_cliente(const std::string& user_agent);

// BASE joined with "ajax/app.php", with the query pair acao = the action.
// Any thread.
plataforma::Url endereco_api(std::string_view acao);

// Adds the session header; a token that is no valid header value makes the request fail unsent.
// Any thread.
void com_token(plataforma::PedidoHttp& pedido, std::string_view token);

// Any thread.
Resposta ler_resposta(const Resultado<plataforma::RespostaHttp>& resultado);

// Blocking calls, for worker threads.
void pedir_sair(plataforma::ClienteHttp& cliente, std::string_view token);
Resposta pedir_avisos(plataforma::ClienteHttp& cliente, std::string_view token, std::string_view agora,
                      std::string_view cursor_chat);
// The reachability probe: the status of a HEAD of BASE + "sitev2/img/favicon-32.png", or none
// when nothing came back.
// Worker threads: it blocks.
std::optional<long> sondar(plataforma::ClienteHttp& cliente, std::chrono::milliseconds prazo = kPrazoSonda);

}  // namespace velkora
