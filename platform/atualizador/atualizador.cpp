// The updater on Linux: the endpoint's manifest, the signed download, the install.
#include <sys/utsname.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/arquivos.hpp"
#include "platform/atualizador.hpp"
#include "platform/url.hpp"

namespace plataforma {
namespace {

using velkora::erro;
using velkora::Resultado;

// Fills {{target}} in the endpoint and forms the manifest's platform key, such as "linux-x86_64".
constexpr std::string_view kAlvo = "linux";
// A package takes longer than an API call.
constexpr std::chrono::minutes kPrazoDownload{10};
// A CDN or a storage bucket may answer with a redirect or two.
constexpr long kRedirecionamentos = 5;

std::string arquitetura_da_maquina() {
    struct utsname u {};
    // On failure the result is empty, and criar_atualizador then refuses to build an updater.
    if (::uname(&u) != 0) return {};
    return u.machine;
}

std::string percentual(std::string_view valor) {
    // Percent-encodes every byte except ASCII letters, digits, '-', '.', '_' and '~'. A '+' or '/'
    // in a version therefore cannot change the URL's structure.
    return codificar_percentual(valor, [](unsigned char c) {
        return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                 c == '.' || c == '_' || c == '~');
    });
}

void substituir(std::string& texto, std::string_view marca, const std::string& valor) {
    for (auto pos = texto.find(marca); pos != std::string::npos;
         pos = texto.find(marca, pos + valor.size())) {
        texto.replace(pos, marca.size(), valor);
    }
}

// Optional text members: absent or null is none, anything but a string is malformed.
bool texto_opcional(const nlohmann::json& obj, const char* nome, std::optional<std::string>& saida) {
    // saida is left untouched when the member is absent or null. The function returns false only
    // for a present member that is not a string.
    auto it = obj.find(nome);
    if (it == obj.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    saida = it->get<std::string>();
    return true;
}

// verificar finds a newer release, baixar saves and checks its package, and instalar checks the
// package again and swaps it in. All three share one read-only config and key.
class AtualizadorLinux final : public Atualizador {
public:
    AtualizadorLinux(ConfigAtualizador config, ChavePublica chave)
        : m_config(std::move(config)), m_chave(chave) {}

    Resultado<std::optional<Lancamento>> verificar() override {
        PedidoHttp pedido;
        pedido.url =
            preencher_endpoint(m_config.endpoint, kAlvo, m_config.arquitetura, m_config.versao_atual);
        auto resposta = m_config.cliente->enviar(pedido);
        if (!resposta) return erro(resposta.erro());
        // 204 means the endpoint has no update to offer, which is a normal empty result rather
        // than an error.
        if (resposta->status == 204) return std::optional<Lancamento>();
        if (resposta->status != 200) return erro("HTTP " + std::to_string(resposta->status));
        auto lancamento = ler_manifesto(resposta->corpo, std::string(kAlvo) + "-" + m_config.arquitetura);
        // Errors, and a manifest with no entry for this platform, are passed through unchanged.
        if (!lancamento || !*lancamento) return lancamento;
        auto ordem = comparar_versoes((*lancamento)->versao, m_config.versao_atual);
        if (!ordem) return erro("versão em execução inválida: " + m_config.versao_atual);
        // Only a release strictly newer than the running version is offered; an equal or older one
        // counts as no update.
        if (*ordem != std::strong_ordering::greater) return std::optional<Lancamento>();
        return lancamento;
    }

    Resultado<Pacote> baixar(const Lancamento& lancamento) override {
        auto pacote = novo_pacote();
        if (!pacote) return erro(pacote.erro());
        PedidoHttp pedido;
        pedido.url = lancamento.url;
        pedido.prazo = kPrazoDownload;
        pedido.limite_corpo = m_config.limite_pacote;
        // Only the download gets the longer deadline, the body size limit and redirect following.
        pedido.redirecionamentos = kRedirecionamentos;
        // The bytes go to the file as they come: memory stays flat however big the answer.
        pedido.destino_corpo = [fd = pacote->arquivo.get()](std::string_view bloco) {
            return velkora::escrever_tudo(fd, bloco);
        };
        auto resposta = m_config.cliente->enviar(pedido);
        if (!resposta) return erro(resposta.erro());
        if (resposta->status != 200) return erro("HTTP " + std::to_string(resposta->status));
        // The signature is checked before the package is returned, so baixar never hands out an
        // unchecked file.
        if (auto v = conferir(lancamento, *pacote); !v) return erro(v.erro());
        return std::move(pacote).valor();
    }

    Resultado<void> instalar(const Lancamento& lancamento, const Pacote& pacote) override {
        // Checked again: the file sat on disk since the download.
        if (auto v = conferir(lancamento, pacote); !v) return v;
        auto pasta = pasta_do_pacote(m_config.executavel, m_config.identificador);
        if (!pasta) return erro(pasta.erro());
        return instalar_pacote(pacote, *pasta, m_config.executavel.filename().string(),
                               m_config.limites_extracao);
    }

private:
    // Beside the bundle, where the install needs the disk anyway (a temporary folder may
    // live in memory); the temporary folder when the program runs from no bundle or that
    // folder takes no file.
    Resultado<Pacote> novo_pacote() const {
        // Falls through to the temporary folder when the program is not in a folder named by
        // identificador, or when no file can be made beside it.
        if (auto pasta = pasta_do_pacote(m_config.executavel, m_config.identificador)) {
            if (auto p = pacote_temporario(pasta->parent_path())) return p;
        }
        std::error_code ec;
        auto temporaria = std::filesystem::temp_directory_path(ec);
        // Used only when the system reports no temporary folder.
        if (ec) temporaria = "/tmp";
        return pacote_temporario(temporaria);
    }

    // A good signature on an older package proves nothing about this release: the signed
    // comment must name the announced version and this program.
    Resultado<void> conferir(const Lancamento& lancamento, const Pacote& pacote) const {
        auto comentario = verificar_assinatura(pacote, lancamento.assinatura, m_chave);
        if (!comentario) return erro(comentario.erro());
        // A wrong signature and a comment that does not name this program and version are both
        // errors.
        if (!comentario_nomeia(*comentario, lancamento.versao, m_config.programa)) {
            return erro("assinatura: o comentário confiável não nomeia " + m_config.programa + " " +
                        lancamento.versao);
        }
        return {};
    }

    const ConfigAtualizador m_config;
    const ChavePublica m_chave;
};

}  // namespace

std::string preencher_endpoint(std::string_view modelo, std::string_view alvo, std::string_view arquitetura,
                               std::string_view versao) {
    std::string r(modelo);
    substituir(r, "{{target}}", percentual(alvo));
    substituir(r, "{{arch}}", percentual(arquitetura));
    substituir(r, "{{current_version}}", percentual(versao));
    return r;
}

Resultado<std::optional<Lancamento>> ler_manifesto(std::string_view corpo, std::string_view plataforma) {
    // Parsing runs without exceptions: invalid JSON comes back as a discarded value.
    auto m = nlohmann::json::parse(corpo, nullptr, false);
    if (m.is_discarded() || !m.is_object()) return erro("manifesto: não é um objeto JSON");
    Lancamento l;
    auto versao = m.find("version");
    if (versao == m.end() || !versao->is_string()) return erro("manifesto: sem version");
    l.versao = versao->get<std::string>();
    // Comparing the version with itself only tests that it parses as a semantic version.
    if (!comparar_versoes(l.versao, l.versao)) return erro("manifesto: version não é uma versão semântica");
    if (!texto_opcional(m, "notes", l.notas) || !texto_opcional(m, "pub_date", l.data)) {
        return erro("manifesto: notes ou pub_date não são texto");
    }
    auto plataformas = m.find("platforms");
    if (plataformas == m.end() || !plataformas->is_object()) return erro("manifesto: sem platforms");
    auto entrada = plataformas->find(std::string(plataforma));
    // A manifest with no entry for this platform is valid and means no release for it.
    if (entrada == plataformas->end()) return std::optional<Lancamento>();
    if (!entrada->is_object()) return erro("manifesto: plataforma malformada");
    auto url = entrada->find("url");
    auto assinatura = entrada->find("signature");
    if (url == entrada->end() || !url->is_string() || assinatura == entrada->end() ||
        !assinatura->is_string()) {
        return erro("manifesto: plataforma sem url ou signature");
    }
    l.url = url->get<std::string>();
    l.assinatura = assinatura->get<std::string>();
    return std::optional<Lancamento>(std::move(l));
}

// The config is checked before the key is parsed. The architecture and executable path are filled
// from the running system only when left empty.
Resultado<std::unique_ptr<Atualizador>> criar_atualizador(ConfigAtualizador config) {
    if (config.endpoint.empty()) return erro("atualizador: sem endereço");
    if (!config.cliente) return erro("atualizador: sem cliente HTTP");
    if (!comparar_versoes(config.versao_atual, config.versao_atual))
        return erro("atualizador: versão inválida");
    if (config.programa.empty()) return erro("atualizador: sem o nome do programa");
    auto chave = ler_chave_publica(config.chave_publica);
    if (!chave) return erro(chave.erro());
    if (config.arquitetura.empty()) config.arquitetura = arquitetura_da_maquina();
    if (config.arquitetura.empty()) return erro("atualizador: arquitetura desconhecida");
    if (config.executavel.empty()) config.executavel = velkora::executavel_atual();
    return std::unique_ptr<Atualizador>(std::make_unique<AtualizadorLinux>(std::move(config), *chave));
}

}  // namespace plataforma
