#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "comandos/perfil.hpp"
#include "platform/atualizador.hpp"
#include "platform/http.hpp"
#include "platform/tarefas.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

// A downloaded, verified update waiting to be installed.
struct AtualizacaoBaixada {
    plataforma::Lancamento lancamento;  // the updater's release record
    plataforma::Pacote pacote;          // its file, gone when this record goes
};

struct GuardaSessao {
    std::chrono::steady_clock::time_point desde;
    std::uint8_t contagem = 0;
};

// Lock and value side by side. The lock stays private to these helpers, held only to copy,
// assign or change the value in place, so no caller can hold it across a platform call.
template <class T>
class Travado {
public:
    // Any thread.
    T copia() const {
        std::lock_guard trava(m_trava);
        return m_valor;
    }
    // Any thread.
    void definir(T valor) {
        std::lock_guard trava(m_trava);
        m_valor = std::move(valor);
    }
    // Any thread: fn reads or changes the value under the lock, and makes no platform call,
    // request, file operation or hand-over inside it. The one exception is the install at
    // quit (instalar_pendente).
    template <class F>
    decltype(auto) com(F&& fn) {
        std::lock_guard trava(m_trava);
        return std::forward<F>(fn)(m_valor);
    }

private:
    mutable std::mutex m_trava;
    T m_valor{};
};

// The one record of shared application state, registered once by the setup step.
struct Estado {
    std::string caminho_perfil;
    std::string caminho_sessao;
    std::shared_ptr<plataforma::ClienteHttp> cliente;
    Travado<Perfil> perfil;
    Travado<std::optional<std::string>> token;
    Travado<std::optional<AtualizacaoBaixada>> atualizacao_pendente;
    Travado<std::optional<GuardaSessao>> guarda_sessao;
    plataforma::Despertador acordar_avisos;
    Sabor sabor = Sabor::Painel;
    std::atomic<bool> verificando{false};
    std::atomic<bool> pagina_do_servico{false};
    // perfil.json was there at start but could not be read; cleared by the save that keeps it.
    std::atomic<bool> perfil_ilegivel{false};
    // Serialises the file work of concurrent saves (perfil.tmp, sessao.tmp are shared names).
    std::mutex escrita_perfil;
    std::mutex escrita_sessao;
};

}  // namespace velkora
