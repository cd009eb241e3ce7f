#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"
#include "comandos/estado.hpp"
#include "platform/aplicacao.hpp"

// Sign-in, sign-out, opening the service and the session check. The blocking
// operations run on worker threads of the task runtime.
namespace velkora {

inline constexpr std::string_view kSemConexao =
    "Sem conexão com a Velkora. Confira a internet e tente de novo.";

// The local checks of the sign-in: the rejection text, or none when both pass.
// Any thread.
std::optional<std::string> validar_entrada(std::string_view email_aparado, std::string_view senha);
// Worker threads: it blocks.
Resultado<nlohmann::json> entrar(plataforma::Aplicacao& app, const std::string& email,
                                 const std::string& senha);

// Worker threads: it blocks.
void sair_da_conta(plataforma::Aplicacao& app);

// Rejects with the code "login" or "offline".
// Worker threads: it blocks.
Resultado<void> abrir(plataforma::Aplicacao& app);

// The loop guard after a success: the count in the current 30-second window.
// Any thread, under the guard's lock.
std::uint8_t contar_sucesso(std::optional<GuardaSessao>& guarda, std::chrono::steady_clock::time_point agora);
// Worker threads: it blocks.
void tarefa_verificar_sessao(plataforma::Aplicacao& app);

}  // namespace velkora
