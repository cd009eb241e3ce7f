/*
 * Builds the tray icon whose menu shows the profile's notices switch and the system's
 * launch-at-login state as they are at creation. Once the tray exists it registers ItensBandeja,
 * whose callbacks later re-mark those two checkable items.
 */
#include "bandeja/bandeja.hpp"

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <string>

#include "bandeja/eventos.hpp"
#include "comandos/estado.hpp"
#include "lib/contexto.hpp"
#include "platform/bandeja.hpp"

namespace velkora {

std::vector<plataforma::ItemMenu> montar_menu_bandeja(Sabor sabor, bool avisos, bool ao_ligar) {
    using I = plataforma::ItemMenu;
    return {
        I::proprio("abrir", "Mostrar a janela"),
        I::proprio("inicio", "Ir para o início"),
        I::separador(),
        I::marcavel("avisos", "Avisos na área de trabalho", avisos),
        I::marcavel("ao_ligar", "Abrir ao ligar o computador", ao_ligar),
        I::separador(),
        I::proprio("atualizar", "Procurar atualizações…"),
        I::proprio("sair_conta", "Sair da conta"),
        I::separador(),
        I::proprio("fechar", fmt::format("Fechar {0}", dados(sabor).nome)),
    };
}

Resultado<void> criar_bandeja(plataforma::Aplicacao& app) {
    auto& estado = app.estado<Estado>();
    const auto sabor = estado.sabor;
    // Read under the profile's lock, so the mark matches the value at this moment.
    const bool avisos = estado.perfil.com([](const Perfil& p) { return p.prefs.notificacoes; });
    // A question the facility cannot answer counts as off.
    const bool ao_ligar = app.inicio_automatico();

    plataforma::ConfigBandeja c;
    c.id = "principal";
    c.dica = std::string(dados(sabor).nome);
    const auto& icone = app.estado<Contexto>().icone_padrao;
    // Only a buffer of exactly 4096 bytes, 32 by 32 pixels at 4 bytes each, is used; any other
    // size leaves the icon unset.
    if (icone.size() == std::size_t{32} * 32 * 4) c.icone = icone;
    c.menu = montar_menu_bandeja(sabor, avisos, ao_ligar);
    // Left clicks go to ao_clicar_bandeja, which shows the window instead of opening the menu.
    c.menu_no_clique_esquerdo = false;
    c.ao_evento = ao_clicar_bandeja;
    // The login entry can be removed or switched off outside the app.
    c.ao_abrir_menu = [](plataforma::Aplicacao& a) {
        a.marcar_item_bandeja("ao_ligar", a.inicio_automatico());
    };
    // On failure ItensBandeja is never registered, so its callbacks cannot mark items of a tray
    // that does not exist.
    if (auto r = app.criar_bandeja(std::move(c)); !r) return r;

    app.registrar(std::make_shared<ItensBandeja>(
        ItensBandeja{[&app](bool m) { app.marcar_item_bandeja("avisos", m); },
                     [&app](bool m) { app.marcar_item_bandeja("ao_ligar", m); }}));
    return {};
}

}  // namespace velkora
