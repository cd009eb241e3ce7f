#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/api.hpp"

// One cycle of the notices loop as a plain function of its inputs, so every case is one
// line of a table; the task around it does the waiting, the request and the posting.
namespace velkora {

inline constexpr std::size_t kMaximoVistos = 300;

// The loop's own state; it lives inside the task and is never shared or saved.
struct CicloAvisos {
    std::string agora;               // sent back as ntf
    std::string cursor_chat;         // sent back as chat, and the second part of chat keys
    std::deque<std::string> vistos;  // keys already handled, oldest first
    std::uint64_t nao_lidas_chat = 0;
    std::optional<std::string> token_anterior;
    bool sou_avisador = false;
};

enum class Som { Mudo, Tocar };

struct Aviso {
    std::string titulo;
    std::string corpo;
    Som som = Som::Mudo;
    friend bool operator==(const Aviso&, const Aviso&) = default;
};

// The profile's two switches, copied under its lock.
struct PrefsAvisos {
    bool notificacoes = true;
    bool som = true;
};

struct SaidaCiclo {
    CicloAvisos ciclo;
    // The badge and tooltip count to show, when the answer says one.
    std::optional<std::uint64_t> contagem;
    std::vector<Aviso> avisos;
    // The service ended the session: the session check takes over.
    bool verificar_sessao = false;
};

// False when the key was handled before; otherwise records it, dropping the oldest
// beyond kMaximoVistos.
// Any thread.
bool marcar_visto(CicloAvisos& ciclo, const std::string& chave);

// Another session (or none) forgets the mark, the cursor and the chat count; the seen
// keys stay.
// Any thread.
CicloAvisos trocar_token(CicloAvisos ciclo, const std::optional<std::string>& token);

// Reads one classified answer. em_foco is asked only when everything else lets notices
// through, so it can be a round trip to the main thread.
// Any thread that may wait on em_foco: the loop's worker.
SaidaCiclo ciclo_avisos(CicloAvisos ciclo, const Resposta& resposta, bool sou_avisador, PrefsAvisos prefs,
                        const std::function<bool()>& em_foco);

}  // namespace velkora
