#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ponte.hpp"

namespace velkora {

// One grant of the resolved table: the windows it holds for and the pages it
// matches, local pages (no pattern) or one remote URL pattern.
struct Concessao {
    std::vector<std::string> janelas;
    std::vector<std::string> webviews;
    std::optional<std::string> padrao_remoto;
};

using TabelaPermissoes = std::map<std::string, std::vector<Concessao>>;

// Page kinds as the shell reports them for a call.
struct Chamador {
    std::string_view janela;
    std::string_view webview;
    std::string_view url_pagina;
    bool pagina_local = false;
};

// The resolved table for a service origin such as "https://velkora.com.br/".
// Any thread.
TabelaPermissoes tabela_permissoes(std::string_view base);

// Any thread.
bool permitido(const TabelaPermissoes& tabela, std::string_view chave, const Chamador& chamador);

// Command keys of the shell's own event family.
inline constexpr std::string_view kChaveOuvir = plataforma::kComandoOuvir;
inline constexpr std::string_view kChaveDeixarDeOuvir = plataforma::kComandoDeixarDeOuvir;
inline constexpr std::string_view kChaveEmitir = plataforma::kComandoEmitir;
inline constexpr std::string_view kChaveEmitirPara = plataforma::kComandoEmitirPara;

}  // namespace velkora
