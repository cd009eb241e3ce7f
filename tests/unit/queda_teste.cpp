// Killing the program while it saves never leaves a torn profile or session: a saver that
// writes both files in a loop through the program's own writers is killed with SIGKILL at
// random moments, and after every kill each file holds one whole version.
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"
#include "comandos/perfil.hpp"
#include "comandos/sessao.hpp"
#include "queda/versoes.hpp"

extern char** environ;

namespace velkora {
namespace {

namespace fs = std::filesystem;
using teste::queda::perfil_versao;
using teste::queda::token_versao;

struct Gravador {
    pid_t pid = -1;
    int leitura = -1;
};

// Starts the saver with its stdout on a pipe, where one byte arrives after its first save.
Gravador iniciar(const fs::path& pasta, const char* modo) {
    Gravador g;
    int canos[2];
    if (::pipe(canos) != 0) return g;
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, canos[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acoes, canos[0]);
    std::string caminho = VELKORA_GRAVADOR, arg_pasta = pasta.string(), arg_modo = modo;
    char* argv[] = {caminho.data(), arg_pasta.data(), arg_modo.data(), nullptr};
    if (posix_spawn(&g.pid, caminho.c_str(), &acoes, nullptr, argv, environ) != 0) g.pid = -1;
    posix_spawn_file_actions_destroy(&acoes);
    ::close(canos[1]);
    g.leitura = canos[0];
    return g;
}

int esperar(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {}
    return status;
}

// Which of the two versions each file holds, byte for byte; -1 for anything else.
int versao_do_perfil(const fs::path& arquivo) {
    const std::string bytes = teste::ler_bytes(arquivo);
    for (int v : {0, 1}) {
        if (bytes == perfil_para_texto(perfil_versao(v)) && ler_perfil(arquivo.string()) == perfil_versao(v))
            return v;
    }
    return -1;
}

int versao_da_sessao(const fs::path& arquivo) {
    const std::string bytes = teste::ler_bytes(arquivo);
    for (int v : {0, 1}) {
        if (bytes == token_versao(v) && ler_sessao(arquivo.string()) == token_versao(v)) return v;
    }
    return -1;
}

bool sobrou_temporario(const fs::path& pasta) {
    for (const auto& e : fs::directory_iterator(pasta)) {
        if (e.path().extension() == ".tmp") return true;
    }
    return false;
}

TEST(Queda, morte_ao_gravar_deixa_a_versao_velha_ou_a_nova) {
    constexpr int kMortes = 250;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    teste::PastaTemporaria pasta;
    std::mt19937 sorte(std::random_device{}());
    std::uniform_int_distribution<int> atraso_us(0, 4000);
    int sobras = 0;
    for (int morte = 0; morte < kMortes; ++morte) {
        ASSERT_LT(std::chrono::steady_clock::now(), limite) << "only " << morte << " kills in time";
        Gravador g = iniciar(pasta.caminho(), "laco");
        ASSERT_GT(g.pid, 0);
        char byte = 0;
        const bool gravou = ::read(g.leitura, &byte, 1) == 1;
        std::this_thread::sleep_for(std::chrono::microseconds(atraso_us(sorte)));
        ::kill(g.pid, SIGKILL);
        const int status = esperar(g.pid);
        ::close(g.leitura);
        ASSERT_TRUE(gravou) << "the saver ended before its first save";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        ASSERT_NE(versao_do_perfil(pasta / "perfil.json"), -1) << "after kill " << morte;
        ASSERT_NE(versao_da_sessao(pasta / "sessao"), -1) << "after kill " << morte;

        if (!sobrou_temporario(pasta.caminho())) continue;
        // A temporary left by the kill goes away with the next save.
        ++sobras;
        Gravador uma = iniciar(pasta.caminho(), "uma");
        ASSERT_GT(uma.pid, 0);
        const int fim = esperar(uma.pid);
        ::close(uma.leitura);
        ASSERT_TRUE(WIFEXITED(fim) && WEXITSTATUS(fim) == 0);
        ASSERT_FALSE(sobrou_temporario(pasta.caminho())) << "after kill " << morte;
        ASSERT_EQ(versao_do_perfil(pasta / "perfil.json"), 0);
        ASSERT_EQ(versao_da_sessao(pasta / "sessao"), 0);
    }
    RecordProperty("temporarios_deixados", sobras);
}

}  // namespace
}  // namespace velkora
