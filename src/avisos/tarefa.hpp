#pragma once

#include <chrono>
#include <stop_token>

#include "platform/aplicacao.hpp"

namespace velkora {

struct PrazosAvisos {
    std::chrono::milliseconds inicio{6000};         // before the first cycle
    std::chrono::milliseconds espera{30000};        // between cycles, unless woken
    std::chrono::milliseconds apos_despertar{600};  // from a wake-up to the next cycle
};

// The notices loop: polls the service, shows the unread count and posts notices. It runs
// on a long-lived worker of its own until a stop is requested.
void tarefa_avisos(plataforma::Aplicacao& app, const std::stop_token& parar, PrazosAvisos prazos = {});

// The setup step's spawn, with the delays the composition root chose.
// Any thread.
void lancar_tarefa_avisos(plataforma::Aplicacao& app, PrazosAvisos prazos = {});

}  // namespace velkora
