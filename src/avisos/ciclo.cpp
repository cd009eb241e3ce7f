/*
 * Turns one answer of the notices endpoint into the badge count and the desktop notices to post,
 * as a step over a CicloAvisos value that the caller keeps between rounds. Each notice gets a key
 * by kind ("r:", "n:", "c:"), remembered in a bounded list of seen keys, so an item is posted
 * once. The first successful round after a start, a token change or an expiry only sets the
 * cursors. Notices go out only when this process is the notifier, notifications are on and
 * em_foco() returns false.
 */
#include "avisos/ciclo.hpp"

#include <algorithm>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "avisos/leitores.hpp"

namespace velkora {

namespace {

// The member of an object, or null when there is none.
const nlohmann::json& filho(const nlohmann::json& valor, std::string_view chave) {
    // One static null shared by every call, so a reference can be returned for an absent member.
    static const nlohmann::json kNulo;
    if (!valor.is_object()) return kNulo;
    auto it = valor.find(chave);
    return it == valor.end() ? kNulo : *it;
}

const nlohmann::json& lista(const nlohmann::json& valor, std::string_view chave) {
    // An absent or non-array member reads as an empty array, so the loops over it run zero times.
    static const nlohmann::json kVazia = nlohmann::json::array();
    if (!valor.is_object()) return kVazia;
    auto it = valor.find(chave);
    return it != valor.end() && it->is_array() ? *it : kVazia;
}

// For example, a = max - 1 and b = 5 give max.
std::uint64_t somar(std::uint64_t a, std::uint64_t b) {
    // A count that overflows stays at the top instead of wrapping to a small number.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

std::string sem_separador_inicial(std::string corpo) {
    // Strips every leading separator: an empty author turns " · nova atividade" into "nova
    // atividade".
    constexpr std::string_view kSeparador = " · ";
    std::size_t inicio = 0;
    while (std::string_view(corpo).substr(inicio).starts_with(kSeparador)) inicio += kSeparador.size();
    corpo.erase(0, inicio);
    return corpo;
}

void chamadas(CicloAvisos& ciclo, const nlohmann::json& corpo, const PrefsAvisos& prefs,
              std::vector<Aviso>& saida) {
    for (const auto& item : lista(corpo, "chamadas")) {
        // A call whose key was seen before is skipped; an empty title gets the default body text.
        if (!marcar_visto(ciclo, fmt::format("r:{0}", texto_de(item, "codigo")))) continue;
        auto titulo_chamada = texto_de(item, "titulo");
        saida.push_back({fmt::format("{0} está chamando você", texto_de(item, "de")),
                         titulo_chamada.empty() ? "Abra o app para atender." : std::move(titulo_chamada),
                         prefs.som ? Som::Tocar : Som::Mudo});
    }
}

void novidades(CicloAvisos& ciclo, const nlohmann::json& corpo, const PrefsAvisos& prefs, bool previa,
               std::vector<Aviso>& saida) {
    if (!pref_ligada(corpo, "telaNtf")) return;
    // Every new key is recorded before anything is posted.
    std::vector<const nlohmann::json*> novas;
    // All keys are recorded first, so items folded into a summary count as seen and never appear
    // one by one later.
    for (const auto& item : lista(filho(corpo, "ntf"), "novos")) {
        if (marcar_visto(ciclo, fmt::format("n:{0}", numero_de(item, "id")))) novas.push_back(&item);
    }
    Som som = prefs.som && pref_ligada(corpo, "somNtf") ? Som::Tocar : Som::Mudo;
    // Three or more new items become a single summary, for example "3 novas notificações para
    // você.".
    if (novas.size() > 2) {
        saida.push_back(
            {"Novidades na Velkora", fmt::format("{0} novas notificações para você.", novas.size()), som});
        return;
    }
    for (const auto* item : novas) {
        std::string texto =
            previa ? texto_de(*item, "texto") : fmt::format("{0} · nova atividade", texto_de(*item, "autor"));
        saida.push_back({texto_de(*item, "titulo"), sem_separador_inicial(std::move(texto)), som});
        som = Som::Mudo;  // only the first news item sounds
    }
}

void mensagens(CicloAvisos& ciclo, const nlohmann::json& corpo, const nlohmann::json& chat,
               const PrefsAvisos& prefs, bool previa, std::vector<Aviso>& saida) {
    if (!pref_ligada(corpo, "telaChat")) return;
    const bool som_chat = prefs.som && pref_ligada(corpo, "somChat");
    const auto& novas = lista(chat, "novas");
    for (std::size_t i = 0; i < novas.size(); ++i) {
        const auto& item = novas[i];
        // The key includes the chat cursor, so the same message id under a new cursor counts as
        // unseen.
        if (!marcar_visto(ciclo, fmt::format("c:{0}:{1}", numero_de(item, "id"), ciclo.cursor_chat)))
            continue;
        // The sound belongs to the first position of the list, posted or not.
        saida.push_back({texto_de(item, "nome"), previa ? texto_de(item, "previa") : "Nova mensagem",
                         i == 0 && som_chat ? Som::Tocar : Som::Mudo});
    }
}

}  // namespace

bool marcar_visto(CicloAvisos& ciclo, const std::string& chave) {
    // A duplicate returns false without moving its key.
    if (std::find(ciclo.vistos.begin(), ciclo.vistos.end(), chave) != ciclo.vistos.end()) return false;
    // Once over kMaximoVistos the oldest keys drop, and those items could be posted again.
    ciclo.vistos.push_back(chave);
    while (ciclo.vistos.size() > kMaximoVistos) ciclo.vistos.pop_front();
    return true;
}

CicloAvisos trocar_token(CicloAvisos ciclo, const std::optional<std::string>& token) {
    // Any change, to or from none included, clears the cursors and unread count so the next round
    // acts as a first round; seen keys are kept.
    if (token != ciclo.token_anterior) {
        ciclo.agora.clear();
        ciclo.cursor_chat.clear();
        ciclo.nao_lidas_chat = 0;
        ciclo.token_anterior = token;
    }
    return ciclo;
}

SaidaCiclo ciclo_avisos(CicloAvisos ciclo, const Resposta& resposta, bool sou_avisador, PrefsAvisos prefs,
                        const std::function<bool()>& em_foco) {
    SaidaCiclo s;
    ciclo.sou_avisador = sou_avisador;
    // Expirada zeroes the badge, clears the cursors and asks for a session check; it then leaves,
    // like Offline and Erro, without posting anything.
    switch (resposta.classe) {
        case Resposta::Classe::Expirada:
            ciclo.agora.clear();
            ciclo.cursor_chat.clear();
            ciclo.nao_lidas_chat = 0;
            s.contagem = 0;
            s.verificar_sessao = true;
            [[fallthrough]];
        case Resposta::Classe::Offline:
        case Resposta::Classe::Erro: s.ciclo = std::move(ciclo); return s;
        case Resposta::Classe::Ok: break;
    }

    const auto& corpo = resposta.corpo;
    // An empty agora marks a first round, whose backlog is not announced.
    const bool primeira = ciclo.agora.empty();
    ciclo.agora = texto_de(corpo, "agora");
    const std::uint64_t total = numero_de(filho(corpo, "ntf"), "total");
    const auto& chat = filho(corpo, "chat");
    // Without a chat object, the previous unread count and cursor stay.
    if (chat.is_object()) {
        ciclo.nao_lidas_chat = numero_de(chat, "naoLidas");
        ciclo.cursor_chat = std::to_string(numero_de(chat, "cursor"));
    }
    // Badge = notification total + chat unread, saturating.
    s.contagem = somar(total, ciclo.nao_lidas_chat);

    // The gates come before the kinds: a held-back cycle records no key either.
    if (!primeira && ciclo.sou_avisador && prefs.notificacoes && !em_foco()) {
        const bool previa = pref_ligada(corpo, "previa");
        // Calls are posted first, then news, then messages.
        chamadas(ciclo, corpo, prefs, s.avisos);
        novidades(ciclo, corpo, prefs, previa, s.avisos);
        mensagens(ciclo, corpo, chat, prefs, previa, s.avisos);
    }
    s.ciclo = std::move(ciclo);
    return s;
}

}  // namespace velkora
