#include "janela/script_inicial.hpp"

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "janela/guarda.hpp"
#include "js/cor_topo.hpp"
#include "js/script_inicial.hpp"

namespace velkora {

namespace {

// The model names the local scheme itself.
static_assert(kEsquemaLocal == "velkora");

std::string json_texto(const nlohmann::ordered_json& valor) {
    return valor.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Replaces each "$N" (N from 0 to 4) of the model by its value, left to right. The model's places
// are names to JavaScript, so script_inicial.js stays a script that tools can read.
std::string preencher(std::string_view modelo, const std::array<std::string, 5>& valores) {
    std::string saida;
    saida.reserve(modelo.size() + kCorTopo.size() + 256);
    for (std::size_t i = 0; i < modelo.size(); ++i) {
        if (modelo[i] == '$' && i + 1 < modelo.size() && modelo[i + 1] >= '0' && modelo[i + 1] <= '4') {
            saida += valores[static_cast<std::size_t>(modelo[i + 1] - '0')];
            i += 1;
        } else {
            saida += modelo[i];
        }
    }
    return saida;
}

// The host as the page's URL parser writes hostname: IPv6 in brackets.
std::string host_da_pagina(const std::string& host) {
    return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

}  // namespace

std::string_view script_cor_topo() { return kCorTopo; }

std::string script_inicial_para(const plataforma::Url& base, Sabor sabor, std::string_view versao) {
    const std::string host = host_da_pagina(base.host());
    const auto porta = base.porta();
    const auto& d = dados(sabor);
    nlohmann::ordered_json desk;
    desk["app"] = std::string(d.id);
    desk["nome"] = std::string(d.nome);
    desk["so"] = "mac";
    desk["versao"] = std::string(versao);
    return preencher(kModelo, {
                                  json_texto(nlohmann::ordered_json::array({host, "www." + host})),
                                  json_texto(base.esquema() + ":"),
                                  json_texto(porta ? std::to_string(*porta) : std::string()),
                                  std::string(kCorTopo),
                                  json_texto(desk),
                              });
}

std::string script_inicial(Sabor sabor, std::string_view versao) {
    return script_inicial_para(url_base(), sabor, versao);
}

}  // namespace velkora
