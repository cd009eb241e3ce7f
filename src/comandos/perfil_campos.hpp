#pragma once

// The one list of the profile's member names, shared by the file reader, the file writer and
// the readers and writers of JSON values. The order is the file's order and the array form's.

#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>

#include "comandos/perfil.hpp"

namespace velkora::campos_perfil {

template <class R, class T>
struct Campo {
    std::string_view nome;
    T R::*membro;
};

// Any thread, as every function below.
template <class R, class T>
constexpr Campo<R, T> campo(std::string_view nome, T R::*membro) {
    return {nome, membro};
}

constexpr auto campos(const Usuario&) {
    return std::tuple{campo("id", &Usuario::id), campo("nome", &Usuario::nome),
                      campo("email", &Usuario::email), campo("foto", &Usuario::foto)};
}

constexpr auto campos(const Prefs&) {
    return std::tuple{campo("segundo_plano", &Prefs::segundo_plano),
                      campo("notificacoes", &Prefs::notificacoes), campo("som", &Prefs::som)};
}

constexpr auto campos(const Perfil&) {
    return std::tuple{campo("usuario", &Perfil::usuario), campo("prefs", &Perfil::prefs),
                      campo("zoom", &Perfil::zoom), campo("avisou_bandeja", &Perfil::avisou_bandeja),
                      campo("ultimo_email", &Perfil::ultimo_email)};
}

// Calls `f(nome, membro)` for each field in order while it returns true; false when it stopped.
// A const record gives const members.
template <class R, class F>
bool para_cada_campo(R& registro, F&& f) {
    return std::apply([&](const auto&... c) { return (f(c.nome, registro.*(c.membro)) && ...); },
                      campos(registro));
}

// `f(membro)` for the field named `nome`; none when the record has no such field.
template <class R, class F>
std::optional<bool> com_campo_nomeado(R& registro, std::string_view nome, F&& f) {
    std::optional<bool> resultado;
    para_cada_campo(registro, [&](std::string_view n, auto& membro) {
        if (n != nome) return true;
        resultado = f(membro);
        return false;
    });
    return resultado;
}

// `f(membro)` for the field at `indice` in field order; none past the last field.
template <class R, class F>
std::optional<bool> com_campo_na_posicao(R& registro, std::size_t indice, F&& f) {
    std::optional<bool> resultado;
    std::size_t i = 0;
    para_cada_campo(registro, [&](std::string_view, auto& membro) {
        if (i++ != indice) return true;
        resultado = f(membro);
        return false;
    });
    return resultado;
}

}  // namespace velkora::campos_perfil
