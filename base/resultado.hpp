#pragma once

#include <string>
#include <utility>
#include <variant>

namespace velkora {

// An error travels as one text; nothing is thrown across units.
struct Erro {
    std::string texto;
};

template <class T>
class [[nodiscard]] Resultado {
public:
    Resultado(T valor) : m_v(std::in_place_index<0>, std::move(valor)) {}
    Resultado(Erro erro) : m_v(std::in_place_index<1>, std::move(erro)) {}

    explicit operator bool() const { return m_v.index() == 0; }
    bool ok() const { return m_v.index() == 0; }

    T& valor() & { return std::get<0>(m_v); }
    const T& valor() const& { return std::get<0>(m_v); }
    T&& valor() && { return std::get<0>(std::move(m_v)); }
    T* operator->() { return &std::get<0>(m_v); }
    const T* operator->() const { return &std::get<0>(m_v); }
    T& operator*() & { return std::get<0>(m_v); }

    const std::string& erro() const { return std::get<1>(m_v).texto; }

private:
    std::variant<T, Erro> m_v;
};

template <>
class [[nodiscard]] Resultado<void> {
public:
    Resultado() = default;
    Resultado(Erro erro) : m_erro(std::move(erro.texto)), m_falhou(true) {}

    explicit operator bool() const { return !m_falhou; }
    bool ok() const { return !m_falhou; }
    const std::string& erro() const { return m_erro; }

private:
    std::string m_erro;
    bool m_falhou = false;
};

inline Erro erro(std::string texto) { return Erro{std::move(texto)}; }

// Ends the process at once: the fatal paths must not leave a half-changed value
// for another thread to see, so no unwinding and no destructors.
[[noreturn]] void fatal(const std::string& mensagem);

}  // namespace velkora
