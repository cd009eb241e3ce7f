/*
 * Builds and reads the requests to the service's API. Every action goes to one address under the
 * base URL with its name in the query and carries the session token as a header. ler_resposta
 * sorts what comes back into one of four classes. pedir_avisos and pedir_sair block on the given
 * client, while sondar sends a HEAD for a static file under the base to learn whether the service
 * answers at all.
 */
#include "api/api.hpp"

#include "sabor/sabor.hpp"

namespace velkora {
namespace {

// Resolves the path against url_base() as a relative reference; a path that cannot be joined calls
// fatal instead of returning, so callers pass fixed literal paths.
plataforma::Url juntar_a_base(std::string_view caminho) {
    auto url = url_base().resolver(caminho);
    if (!url) fatal("url " + std::string(caminho) + " não se junta ao endereço base");
    return std::move(*url);
}

}  // namespace

plataforma::ConfigHttp config_cliente(const std::string& user_agent) {
    plataforma::ConfigHttp config;
    config.user_agent = user_agent;
    config.conexao = std::chrono::seconds(8);
    config.pedido = std::chrono::seconds(20);
    // A base served over https sets the client to https only; any other scheme sets the flag
    // false.
    config.somente_https = url_base().esquema() == "https";
    return config;
}

plataforma::Url endereco_api(std::string_view acao) {
    auto url = juntar_a_base("ajax/app.php");
    url.acrescentar_consulta("acao", acao);
    return url;
}

void com_token(plataforma::PedidoHttp& pedido, std::string_view token) {
    // The header is left off and the request is marked invalido with a reason, so the client fails
    // it without sending it.
    if (!plataforma::valor_de_cabecalho_valido(token)) {
        pedido.invalido = "token não é um valor de cabeçalho válido";
        return;
    }
    pedido.cabecalhos.emplace_back(kCabecalhoToken, token);
}

Resposta ler_resposta(const Resultado<plataforma::RespostaHttp>& resultado) {
    if (!resultado) return Resposta::offline();
    const long status = resultado->status;
    // Parsed without exceptions: a body that is not JSON comes back discarded and becomes null,
    // which the checks below treat like a missing answer.
    auto corpo = nlohmann::json::parse(resultado->corpo, nullptr, false);
    if (corpo.is_discarded()) corpo = nullptr;

    // contains() is false for anything that is not an object.
    if (status == 401 && !corpo.contains("erro")) return Resposta::expirada();
    // A 401 with an "erro" member reaches here; it counts as expired only when that text is
    // exactly "Sessão encerrada.", and any other text becomes Erro.
    if (corpo.is_object()) {
        // Only a boolean true counts; "ok": 1 or "ok": "true" falls through.
        if (auto ok = corpo.find("ok"); ok != corpo.end() && ok->is_boolean() && ok->get<bool>()) {
            return Resposta::ok(std::move(corpo));
        }
        if (auto e = corpo.find("erro"); e != corpo.end() && e->is_string()) {
            auto texto = e->get<std::string>();
            if (status == 401 && texto == "Sessão encerrada.") return Resposta::expirada();
            return Resposta::com_erro(std::move(texto));
        }
    }
    // A non-object body, or an object with neither ok true nor a string erro, is treated as if
    // nothing came back.
    return Resposta::offline();
}

void pedir_sair(plataforma::ClienteHttp& cliente, std::string_view token) {
    plataforma::PedidoHttp pedido;
    pedido.metodo = "POST";
    pedido.url = endereco_api("sair").texto();
    com_token(pedido, token);
    // The action goes both in the query and in the form body; the answer is discarded, so a failed
    // logout goes unreported.
    pedido.corpo_form = plataforma::codificar_form({{"acao", "sair"}});
    (void)cliente.enviar(pedido);
}

Resposta pedir_avisos(plataforma::ClienteHttp& cliente, std::string_view token, std::string_view agora,
                      std::string_view cursor_chat) {
    auto url = endereco_api("avisos");
    url.acrescentar_consulta("ntf", agora);
    url.acrescentar_consulta("chat", cursor_chat);
    plataforma::PedidoHttp pedido;
    pedido.url = url.texto();
    com_token(pedido, token);
    return ler_resposta(cliente.enviar(pedido));
}

std::optional<long> sondar(plataforma::ClienteHttp& cliente, std::chrono::milliseconds prazo) {
    plataforma::PedidoHttp pedido;
    pedido.metodo = "HEAD";
    pedido.url = juntar_a_base("sitev2/img/favicon-32.png").texto();
    pedido.prazo = prazo;
    auto resposta = cliente.enviar(pedido);
    // Only a transport failure gives none; any status, 404 or 500 included, goes back as is for
    // the caller to judge.
    if (!resposta) return std::nullopt;
    return resposta->status;
}

}  // namespace velkora
