#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plataforma {

// Menus as plain data: the program describes them, the shell builds and shows them.

// What the About panel shows.
struct InfoSobre {
    std::string nome;
    std::string versao;
    std::string direitos;
    std::string site;
    std::string rotulo_site;
};

struct ItemMenu {
    enum class Tipo { Proprio, Predefinido, Submenu, Separador, Marcavel };
    // Entries whose action the shell performs itself; they never reach the menu handler.
    enum class Acao {
        Nenhuma,
        Sobre,
        Ocultar,
        Encerrar,
        Desfazer,
        Refazer,
        Recortar,
        Copiar,
        Colar,
        SelecionarTudo,
        TelaCheia,
        Minimizar,
        Zoom,
        FecharJanela,
    };

    Tipo tipo = Tipo::Separador;
    std::string id;
    std::string texto;
    // "CmdOrCtrl+R" and the like; a text the shell cannot parse leaves no accelerator.
    std::optional<std::string> atalho;
    Acao acao = Acao::Nenhuma;
    bool marcado = false;
    std::optional<InfoSobre> sobre;
    std::vector<ItemMenu> itens;

    static ItemMenu proprio(std::string id, std::string texto, std::optional<std::string> atalho = {}) {
        ItemMenu i;
        i.tipo = Tipo::Proprio;
        i.id = std::move(id);
        i.texto = std::move(texto);
        i.atalho = std::move(atalho);
        return i;
    }
    static ItemMenu predefinido(Acao acao, std::string texto) {
        ItemMenu i;
        i.tipo = Tipo::Predefinido;
        i.acao = acao;
        i.texto = std::move(texto);
        return i;
    }
    static ItemMenu submenu(std::string texto, std::vector<ItemMenu> itens) {
        ItemMenu i;
        i.tipo = Tipo::Submenu;
        i.texto = std::move(texto);
        i.itens = std::move(itens);
        return i;
    }
    static ItemMenu separador() { return {}; }
    static ItemMenu marcavel(std::string id, std::string texto, bool marcado) {
        ItemMenu i;
        i.tipo = Tipo::Marcavel;
        i.id = std::move(id);
        i.texto = std::move(texto);
        i.marcado = marcado;
        return i;
    }
};

}  // namespace plataforma
