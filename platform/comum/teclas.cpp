#include "platform/teclas.hpp"

namespace plataforma {

namespace {

// Whether `a` comes before `b` on a clock that wraps every 2^32 ms.
bool antes(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

}  // namespace

bool TeclasPresas::pressionar(std::uint32_t codigo, std::uint32_t tempo) {
    if (m_presas.contains(codigo)) return false;
    // Not after the key's last release: a copy of a press from before it.
    if (const auto solta = m_soltas.find(codigo);
        tempo != 0 && solta != m_soltas.end() && !antes(solta->second, tempo))
        return false;
    m_presas.emplace(codigo, tempo);
    return true;
}

void TeclasPresas::soltar(std::uint32_t codigo, std::uint32_t tempo) {
    const auto presa = m_presas.find(codigo);
    // Before the press held now: a copy of an earlier release.
    if (presa != m_presas.end() && tempo != 0 && antes(tempo, presa->second)) return;
    if (presa != m_presas.end()) m_presas.erase(presa);
    marcar_solta(codigo, tempo);
}

void TeclasPresas::esquecer() {
    // Let go no earlier than pressed: a copy of the press still to come is known as one.
    for (const auto& [codigo, tempo] : m_presas) marcar_solta(codigo, tempo);
    m_presas.clear();
}

void TeclasPresas::marcar_solta(std::uint32_t codigo, std::uint32_t tempo) {
    if (tempo == 0) return;
    const auto [solta, nova] = m_soltas.try_emplace(codigo, tempo);
    if (!nova && antes(solta->second, tempo)) solta->second = tempo;
}

}  // namespace plataforma
