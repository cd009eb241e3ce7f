#pragma once

#include <chrono>
#include <stop_token>

#include "platform/aplicacao.hpp"

namespace velkora {

struct PrazosAvisos {
    std::chrono::milliseconds inicio{6000};  // before the first cycle
    std::chrono::milliseconds espera{30000};  // between cycles, unless woken
    std::chrono::milliseconds apos_despertar{600};  // from a wake-up to the next cycle
};

// The delays the setup step starts the loop with. Only the test program changes them,
// before main runs, to spare the end-to-end tests the start-up wait.
extern PrazosAvisos g_prazos_avisos;

// The notices loop: polls the service, shows the unread count and posts notices. It runs
// on a long-lived worker of its own until a stop is requested.
void tarefa_avisos(plataforma::Aplicacao& app, std::stop_token parar, PrazosAvisos prazos = g_prazos_avisos);

// The setup step's spawn.
void lancar_tarefa_avisos(plataforma::Aplicacao& app);

}  // namespace velkora
