#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/resultado.hpp"

namespace plataforma {

// Every answer of the service and the update manifest fit in a small fraction of this.
inline constexpr std::size_t kLimiteResposta = std::size_t{4} << 20;

struct ConfigHttp {
    std::string user_agent;
    std::chrono::milliseconds conexao{8000};
    std::chrono::milliseconds pedido{20000};
    // Refuses, before sending, any address whose scheme is not https.
    bool somente_https = false;
    // A longer body ends the request with an error, so no answer can grow the process.
    std::size_t limite_corpo = kLimiteResposta;
};

struct PedidoHttp {
    std::string metodo = "GET";  // GET, HEAD or POST
    std::string url;
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    // Already form-encoded body; sent as application/x-www-form-urlencoded.
    std::optional<std::string> corpo_form;
    // Replaces the client's request time-out for this request only.
    std::optional<std::chrono::milliseconds> prazo;
    // Replaces the client's body limit for this request only.
    std::optional<std::size_t> limite_corpo;
    // When set, the body is handed here piece by piece as it arrives, within the limit, and the
    // answer's `corpo` stays empty; false ends the request with an error. For a download too
    // big to hold in memory; called on the sending thread.
    std::function<bool(std::string_view bloco)> destino_corpo;
    // How many redirects to follow, each to the request's own scheme only; more is an error.
    long redirecionamentos = 0;
    // Set when the request could not be built; sending it fails without a connection.
    std::optional<std::string> invalido;
};

struct RespostaHttp {
    long status = 0;
    std::string corpo;
};

// One client shared by every thread; connections are reused. Redirects are followed
// only when the request asks. enviar blocks, so it runs on worker threads only.
class ClienteHttp {
public:
    virtual ~ClienteHttp() = default;
    // An error means no answer: not sent, refused, connection, TLS, time-out, a body
    // past the limit, a body its destination refused, or a redirect too many or to
    // another scheme.
    virtual velkora::Resultado<RespostaHttp> enviar(const PedidoHttp& pedido) = 0;
};

velkora::Resultado<std::shared_ptr<ClienteHttp>> criar_cliente_http(const ConfigHttp& config);

// A header value is valid when it holds visible ASCII, blanks or tabs, and no line break.
bool valor_de_cabecalho_valido(std::string_view valor);

}  // namespace plataforma
