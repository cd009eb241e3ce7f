#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/aplicacao.hpp"

// Which installed flavour posts desktop notifications: the running flavours share one
// small file in the parent of their data folders, with no lock and no other channel.
namespace velkora {

inline constexpr std::string_view kArquivoAvisador = "velkora-avisos.json";
inline constexpr std::uint64_t kFrescorAvisador = 75;  // seconds
// The record is a few dozen bytes; a larger file is not one.
inline constexpr std::size_t kLimiteArquivoAvisador = std::size_t{64} * 1024;

// Lower wins; unknown names, the empty one included, rank 9.
// Any thread.
int prioridade_avisador(std::string_view sabor);

enum class Eleicao { Reivindicar, Ceder };
// The decision from the file's bytes (none when unreadable) and the clock.
// Any thread.
Eleicao decidir_avisador(std::string_view proprio, const std::optional<std::string>& arquivo,
                         std::uint64_t agora);

// The compact record the notifier writes: {"app":…,"ts":…}.
// Any thread.
std::string registro_avisador(std::string_view proprio, std::uint64_t agora);

// True when this flavour is the notifier for the cycle; may rewrite the shared file.
// Every failure makes it the notifier: a duplicate notice beats none. Worker threads.
bool eleger_avisador(plataforma::Aplicacao& app, std::uint64_t agora);
// Worker threads, with the clock's own time.
bool eleger_avisador(plataforma::Aplicacao& app);

}  // namespace velkora
