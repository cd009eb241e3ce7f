/*
 * Sends HTTP GET, HEAD and form POST requests through libcurl, one easy handle per request, taken
 * from a small pool of idle handles and returned once the transfer ends. Every handle is attached
 * to a single curl share holding the DNS cache and TLS sessions, which a mutex per lock kind
 * guards so that several threads can send at once. enviar checks the request and builds its
 * headers before it takes a handle, then sets the options and performs the transfer. It turns the
 * size limit, a refusing body sink and curl's own errors into error results. criar_cliente_http
 * builds the share and the client after it has checked the user agent and run curl's global setup.
 */
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/handle.hpp"
#include "platform/http.hpp"

namespace plataforma {
namespace {

using velkora::erro;
using velkora::Resultado;

using velkora::Handle;

using Easy = Handle<CURL, curl_easy_cleanup>;
using Share = Handle<CURLSH, curl_share_cleanup>;
using Lista = Handle<curl_slist, curl_slist_free_all>;

// Idle handles kept for reuse; each one keeps its own live connections.
constexpr std::size_t kMaxLivres = 8;

// The function-local static makes global setup run once, on the first call, even when threads
// race. A failure is kept, so every later client creation fails as well.
bool iniciar_curl() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// The share (DNS and TLS sessions) is used by every thread at once.
struct Travas {
    // One mutex per curl_lock_data value, so the share locks only the kind of data it is touching.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> m;
};

// p is the Travas given as CURLSHOPT_USERDATA. A kind outside the array takes no lock, and
// destravar skips the same kinds, so each lock and unlock stay paired.
void travar(CURL*, curl_lock_data dado, curl_lock_access, void* p) noexcept {
    if (dado >= 0 && dado < CURL_LOCK_DATA_LAST) static_cast<Travas*>(p)->m[dado].lock();
}

void destravar(CURL*, curl_lock_data dado, void* p) noexcept {
    if (dado >= 0 && dado < CURL_LOCK_DATA_LAST) static_cast<Travas*>(p)->m[dado].unlock();
}

// Per-request state for ao_receber. recebido counts only bytes that were accepted, so it never
// passes limite.
struct Corpo {
    std::string texto;
    std::size_t limite = 0;
    // Set: the bytes go there, and texto stays empty.
    const std::function<bool(std::string_view)>* destino = nullptr;
    std::size_t recebido = 0;
    bool excedeu = false;
    bool recusado = false;
};

// Comparing against limite - recebido cannot wrap, because recebido <= limite. For a limit of 100
// with 90 received, a 20-byte chunk gives 20 > 10: excedeu is set and 0 is returned. Any return
// other than total makes curl abort with a write error.
std::size_t ao_receber(char* dados, std::size_t tamanho, std::size_t n, void* p) noexcept {
    auto* corpo = static_cast<Corpo*>(p);
    const std::size_t total = tamanho * n;
    if (total > corpo->limite - corpo->recebido) {
        corpo->excedeu = true;
        return 0;  // aborts the transfer
    }
    // No exception may cross into curl's C code. One thrown by the sink or by append ends the
    // transfer without setting a flag, so it surfaces as curl's write error.
    try {
        if (corpo->destino) {
            if (!(*corpo->destino)(std::string_view(dados, total))) {
                corpo->recusado = true;
                return 0;
            }
        } else {
            corpo->texto.append(dados, total);
        }
        corpo->recebido += total;
        return total;
    } catch (...) {
        return 0;
    }
}

// A redirect keeps the scheme the request started with.
const char* esquema_de(std::string_view url) {
    constexpr std::string_view kHttp = "http:";
    if (url.size() >= kHttp.size() && std::equal(kHttp.begin(), kHttp.end(), url.begin(), [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
        })) {
        return "http";
    }
    return "https";
}

// Rejects control characters, space, DEL, bytes above 0x7f and the colon, any of which could end
// or split the header line.
bool nome_de_cabecalho_valido(std::string_view nome) {
    if (nome.empty()) return false;
    for (unsigned char c : nome) {
        if (c <= 0x20 || c >= 0x7f || c == ':') return false;
    }
    return true;
}

// On failure curl_slist_append leaves the old list intact, and lista still owns it. On success the
// returned head takes over the old nodes, so release comes before reset: otherwise reset would
// free nodes that are still in use.
bool anexar(Lista& lista, const std::string& linha) {
    curl_slist* nova = curl_slist_append(lista.get(), linha.c_str());
    if (!nova) return false;
    (void)lista.release();
    lista.reset(nova);
    return true;
}

class ClienteCurl final : public ClienteHttp {
public:
    ClienteCurl(ConfigHttp config, std::unique_ptr<Travas> travas, Share share)
        : m_config(std::move(config)), m_travas(std::move(travas)), m_share(std::move(share)) {}

    Resultado<RespostaHttp> enviar(const PedidoHttp& pedido) override;

private:
    Easy tomar();
    void devolver(Easy easy);

    const ConfigHttp m_config;
    // Declaration order matters: the handles go before the share, the share before its locks.
    std::unique_ptr<Travas> m_travas;
    Share m_share;
    std::mutex m_trava_livres;
    std::vector<Easy> m_livres;
};

// Reuses the handle returned last, whose connections are the most recent. curl_easy_init may
// return null, which enviar checks.
Easy ClienteCurl::tomar() {
    {
        std::lock_guard trava(m_trava_livres);
        if (!m_livres.empty()) {
            Easy e = std::move(m_livres.back());
            m_livres.pop_back();
            return e;
        }
    }
    return Easy(curl_easy_init());
}

// The reset runs outside the lock. Past kMaxLivres the handle is dropped, and its connections
// close with it.
void ClienteCurl::devolver(Easy easy) {
    // Drops every pointer into the finished request; live connections stay.
    curl_easy_reset(easy.get());
    std::lock_guard trava(m_trava_livres);
    if (m_livres.size() < kMaxLivres) m_livres.push_back(std::move(easy));
}

// Why a request is refused before anything is sent, if it is.
std::optional<std::string> recusa(const PedidoHttp& pedido) {
    // Methods are compared exactly, so "get" is refused.
    if (pedido.invalido) return "pedido inválido: " + *pedido.invalido;
    const bool post = pedido.metodo == "POST";
    if (!post && pedido.metodo != "HEAD" && pedido.metodo != "GET")
        return "método não suportado: " + pedido.metodo;
    if (pedido.corpo_form && !post) return "corpo de formulário fora de um POST";
    return std::nullopt;
}

// The request's own headers, checked, and those a form POST needs.
Resultado<void> montar_cabecalhos(Lista& cabecalhos, const PedidoHttp& pedido, bool post) {
    if (post) {
        if (!anexar(cabecalhos, "Content-Type: application/x-www-form-urlencoded") ||
            !anexar(cabecalhos, "Expect:")) {
            return erro("sem memória");
        }
    }
    for (const auto& [nome, valor] : pedido.cabecalhos) {
        if (!nome_de_cabecalho_valido(nome) || !valor_de_cabecalho_valido(valor)) {
            // An invalid name is shown as "?" so that its raw bytes stay out of the message.
            return erro("cabeçalho inválido: " + (nome_de_cabecalho_valido(nome) ? nome : std::string("?")));
        }
        // "Name;" is how curl sends a header with an empty value.
        std::string linha = nome;
        linha += valor.empty() ? ";" : ": ";
        linha += valor;
        if (!anexar(cabecalhos, linha)) return erro("sem memória");
    }
    return {};
}

Resultado<RespostaHttp> ClienteCurl::enviar(const PedidoHttp& pedido) {
    if (auto motivo = recusa(pedido)) return erro(std::move(*motivo));
    const bool head = pedido.metodo == "HEAD";
    const bool post = pedido.metodo == "POST";

    Lista cabecalhos;
    // A bad header is refused before any pooled handle is touched.
    if (auto m = montar_cabecalhos(cabecalhos, pedido, post); !m) return erro(m.erro());

    Easy easy = tomar();
    if (!easy) return erro("curl_easy_init falhou");
    CURL* c = easy.get();

    Corpo corpo;
    corpo.limite = pedido.limite_corpo.value_or(m_config.limite_corpo);
    if (pedido.destino_corpo) corpo.destino = &pedido.destino_corpo;
    // Curl writes its detailed message here. The array is read only after perform, and devolver's
    // reset removes curl's pointer to it.
    char mensagem[CURL_ERROR_SIZE] = {};
    const auto prazo = pedido.prazo.value_or(m_config.pedido);
    CURLcode r = CURLE_OK;
    // The first failing setopt sticks and the remaining calls are skipped; r is checked once,
    // after all options.
    auto opcao = [&](CURLoption o, auto v) {
        if (r == CURLE_OK) r = curl_easy_setopt(c, o, v);
    };
    opcao(CURLOPT_URL, pedido.url.c_str());
    opcao(CURLOPT_PROTOCOLS_STR, m_config.somente_https ? "https" : "http,https");
    // Keeps curl's timeouts from using signals, as threaded use requires.
    opcao(CURLOPT_NOSIGNAL, 1L);
    opcao(CURLOPT_SHARE, m_share.get());
    opcao(CURLOPT_USERAGENT, m_config.user_agent.c_str());
    opcao(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_config.conexao.count()));
    opcao(CURLOPT_TIMEOUT_MS, static_cast<long>(prazo.count()));
    if (pedido.redirecionamentos > 0) {
        opcao(CURLOPT_FOLLOWLOCATION, 1L);
        opcao(CURLOPT_MAXREDIRS, pedido.redirecionamentos);
        opcao(CURLOPT_REDIR_PROTOCOLS_STR, esquema_de(pedido.url));
    } else {
        opcao(CURLOPT_FOLLOWLOCATION, 0L);
    }
    // A stated length past the limit is refused before the body comes.
    if (!head) {
        // curl_off_t is signed, so the limit is capped at 2^62. A limit of SIZE_MAX, for example,
        // becomes 2^62 rather than a negative value. HEAD reads no body, so it gets no cap.
        opcao(CURLOPT_MAXFILESIZE_LARGE,
              static_cast<curl_off_t>(std::min<std::size_t>(corpo.limite, std::size_t{1} << 62)));
    }
    opcao(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    opcao(CURLOPT_ERRORBUFFER, mensagem);
    opcao(CURLOPT_WRITEFUNCTION, &ao_receber);
    opcao(CURLOPT_WRITEDATA, static_cast<void*>(&corpo));
    if (cabecalhos) opcao(CURLOPT_HTTPHEADER, cabecalhos.get());
    if (head) {
        opcao(CURLOPT_NOBODY, 1L);
    } else if (post) {
        // POSTFIELDS is not copied, so the body must outlive perform. Both pedido.corpo_form and
        // corpo.texto do, and a POST without a form sends an empty body.
        const std::string& form = pedido.corpo_form ? *pedido.corpo_form : corpo.texto;  // empty here
        opcao(CURLOPT_POST, 1L);
        opcao(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
        opcao(CURLOPT_POSTFIELDS, form.c_str());
    } else {
        opcao(CURLOPT_HTTPGET, 1L);
    }
    if (r != CURLE_OK) {
        devolver(std::move(easy));
        return erro(std::string("curl: ") + curl_easy_strerror(r));
    }

    r = curl_easy_perform(c);
    long status = 0;
    // The status is read only after a successful perform and otherwise stays 0.
    if (r == CURLE_OK) (void)curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    devolver(std::move(easy));
    // Checked before r because an abort from ao_receber also reports a write error. The callback's
    // own abort and curl's early Content-Length check both give the same message.
    if (corpo.excedeu || r == CURLE_FILESIZE_EXCEEDED) {
        return erro("resposta maior que o limite de " + std::to_string(corpo.limite) + " bytes");
    }
    if (corpo.recusado) return erro("o destino da resposta recusou os dados");
    if (r != CURLE_OK) {
        std::string texto = curl_easy_strerror(r);
        if (mensagem[0] != '\0') texto += std::string(": ") + mensagem;
        return erro(std::move(texto));
    }
    // Any status, 404 or 500 included, is a success here. When a destino received the body, texto
    // is empty.
    return RespostaHttp{status, std::move(corpo.texto)};
}

}  // namespace

// Checks the user agent before any curl setup, then builds the locks and the share.
Resultado<std::shared_ptr<ClienteHttp>> criar_cliente_http(const ConfigHttp& config) {
    if (!valor_de_cabecalho_valido(config.user_agent))
        return erro("o user agent não é um valor de cabeçalho válido");
    if (!iniciar_curl()) return erro("curl_global_init falhou");
    auto travas = std::make_unique<Travas>();
    Share share(curl_share_init());
    if (!share) return erro("curl_share_init falhou");
    // Each share option runs only if the previous one succeeded. USERDATA points at the heap
    // Travas, which moves into the client and keeps its address.
    CURLSHcode r = curl_share_setopt(share.get(), CURLSHOPT_LOCKFUNC, &travar);
    if (r == CURLSHE_OK) r = curl_share_setopt(share.get(), CURLSHOPT_UNLOCKFUNC, &destravar);
    if (r == CURLSHE_OK)
        r = curl_share_setopt(share.get(), CURLSHOPT_USERDATA, static_cast<void*>(travas.get()));
    if (r == CURLSHE_OK) r = curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    // Only DNS and TLS sessions are shared; connections stay with each handle.
    if (r == CURLSHE_OK) r = curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    if (r != CURLSHE_OK) return erro(std::string("curl_share_setopt: ") + curl_share_strerror(r));
    return std::shared_ptr<ClienteHttp>(
        std::make_shared<ClienteCurl>(config, std::move(travas), std::move(share)));
}

}  // namespace plataforma
