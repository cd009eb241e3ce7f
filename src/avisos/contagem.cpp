#include "avisos/contagem.hpp"

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "comandos/estado.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

namespace {

// The main thread's answer to a worker.
struct Canal {
    std::mutex trava;
    std::condition_variable_any cv;
    std::optional<bool> valor;

    void dar(bool v) {
        {
            std::lock_guard t(trava);
            if (!valor) valor = v;
        }
        cv.notify_all();
    }
};

// Rides in the hand-over: dropped unrun (the loop is gone), it answers false, so the
// waiting worker never hangs.
struct Entrega {
    std::shared_ptr<Canal> canal = std::make_shared<Canal>();
    ~Entrega() { canal->dar(false); }
};

}  // namespace

std::string texto_dica(std::string_view nome, std::uint64_t contagem) {
    if (contagem == 0) return std::string(nome);
    if (contagem == 1) return fmt::format("{0} · 1 novidade", nome);
    return fmt::format("{0} · {1} novidades", nome, contagem);
}

void mostrar_contagem(plataforma::Aplicacao& app, std::uint64_t contagem) {
    app.no_principal([&app, contagem] { mostrar_contagem_no_principal(app, contagem); });
}

void mostrar_contagem_no_principal(plataforma::Aplicacao& app, std::uint64_t contagem) {
    if (auto* janela = app.janela(plataforma::janela_principal())) {
        // The launcher entry carries a signed count; larger ones show the largest it can.
        constexpr auto kMaximo = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        janela->definir_contagem(contagem == 0 ? std::nullopt
                                               : std::optional<std::int64_t>(std::min(contagem, kMaximo)));
    }
    app.definir_dica_bandeja(texto_dica(dados(app.estado<Estado>().sabor).nome, contagem));
}

bool janela_em_foco_no_principal(plataforma::Aplicacao& app) {
    auto* janela = app.janela(plataforma::janela_principal());
    // A hidden window is never asked for focus.
    return janela && janela->visivel() && janela->em_foco();
}

bool janela_em_foco(plataforma::Aplicacao& app, std::stop_token parar) {
    auto entrega = std::make_shared<Entrega>();
    const auto canal = entrega->canal;
    const bool entregue =
        app.no_principal([&app, entrega] { entrega->canal->dar(janela_em_foco_no_principal(app)); });
    entrega.reset();
    if (!entregue) return false;
    std::unique_lock trava(canal->trava);
    if (!canal->cv.wait(trava, std::move(parar), [&] { return canal->valor.has_value(); })) return false;
    return *canal->valor;
}

}  // namespace velkora
