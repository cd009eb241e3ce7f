#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/menu.hpp"

// The tray icon as plain data; the shell builds it. Main thread.
namespace plataforma {

class Aplicacao;

struct EventoBandeja {
    enum class Tipo { Clique, DuploClique, Entrou, Moveu, Saiu };
    enum class Botao { Esquerdo, Direito, Meio };
    enum class EstadoBotao { Pressionado, Solto };
    Tipo tipo = Tipo::Clique;
    Botao botao = Botao::Esquerdo;
    EstadoBotao estado = EstadoBotao::Solto;
};

struct ConfigBandeja {
    std::string id;
    std::string dica;
    // 32 x 32 RGBA, rows from the top; empty for no icon.
    std::vector<std::uint8_t> icone;
    // Own items and check items report their ids to the registered menu handler.
    std::vector<ItemMenu> menu;
    bool menu_no_clique_esquerdo = true;
    std::function<void(Aplicacao&, const EventoBandeja&)> ao_evento;
    // The tray host is about to show the menu: marks that mirror outside state can be read again.
    std::function<void(Aplicacao&)> ao_abrir_menu;
};

}  // namespace plataforma
