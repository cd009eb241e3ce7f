/*
 * Runs the fake service script as a child process and talks to it over two pipes: one JSON command
 * per line on its stdin, and one JSON answer per line on its stdout. The constructor waits for a
 * "PRONTO <port>" line before the object counts as ready. comando serializes each write-then-read
 * pair under a mutex, and the typed helpers all go through it. Failures become non-fatal test
 * failures with null answers, and encerrar kills and reaps the child on error paths and in the
 * destructor.
 */
#include "apoio/servico_falso.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace teste {
namespace {

// Upper bound for the start-up line and for each command's answer.
constexpr auto kLimiteComando = std::chrono::seconds(15);

void fechar(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool escrever_tudo(int fd, const std::string& texto) {
    std::size_t feito = 0;
    while (feito < texto.size()) {
        ssize_t n = ::write(fd, texto.data() + feito, texto.size() - feito);
        // A write interrupted by a signal is retried, and a short write continues from where it
        // stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        feito += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ServicoFalso::ServicoFalso(int porta, std::vector<std::string> contas) {
    // A write to a script that died must fail, not kill the test binary.
    std::signal(SIGPIPE, SIG_IGN);

    int para_filho[2] = {-1, -1};
    int do_filho[2] = {-1, -1};
    // O_CLOEXEC keeps these ends out of any program run later, the script included; the dup2
    // copies made for the script lose the flag and survive exec.
    if (::pipe2(para_filho, O_CLOEXEC) != 0 || ::pipe2(do_filho, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        fechar(para_filho[0]);
        fechar(para_filho[1]);
        return;
    }

    // -u makes Python's stdout unbuffered, so each answer line reaches the pipe as soon as it is
    // printed.
    std::vector<std::string> argumentos{VELKORA_PYTHON, "-u", VELKORA_SERVICO_FALSO, "--porta",
                                        std::to_string(porta)};
    for (auto& conta : contas) {
        argumentos.push_back("--conta");
        argumentos.push_back(std::move(conta));
    }
    std::vector<char*> argv;
    for (auto& a : argumentos) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, para_filho[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&acoes, do_filho[1], STDOUT_FILENO);
    pid_t pid = -1;
    // posix_spawn takes argv[0] as a path with no PATH search, and the child inherits the current
    // environment.
    int falha = ::posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    ::close(para_filho[0]);
    ::close(do_filho[1]);
    m_entrada = para_filho[1];
    m_saida = do_filho[0];
    if (falha != 0) {
        ADD_FAILURE() << "posix_spawn " << argv[0] << ": " << std::strerror(falha);
        encerrar();
        return;
    }
    m_pid = pid;

    std::string linha;
    if (!ler_linha(linha, std::chrono::steady_clock::now() + kLimiteComando) ||
        linha.rfind("PRONTO ", 0) != 0) {
        ADD_FAILURE() << "the fake service did not start on port " << porta << " (got \"" << linha << "\")";
        encerrar();
        return;
    }
    // The port the script reports is the text after the 7-character prefix, so "PRONTO 18931"
    // gives 18931.
    m_porta = std::stoi(linha.substr(7));
}

ServicoFalso::~ServicoFalso() { encerrar(); }

void ServicoFalso::encerrar() {
    // The pipes close before the kill, and waitpid reaps the child, retried on EINTR. The fields
    // are reset, so a second call does nothing.
    fechar(m_entrada);
    fechar(m_saida);
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    m_pid = -1;
    m_porta = 0;
}

std::string ServicoFalso::origem() const { return "http://127.0.0.1:" + std::to_string(m_porta) + "/"; }

bool ServicoFalso::ler_linha(std::string& linha, std::chrono::steady_clock::time_point ate) {
    for (;;) {
        // A complete line already buffered is returned first; bytes after its newline stay for the
        // next call, as does a partial line on failure.
        if (auto fim = m_buffer.find('\n'); fim != std::string::npos) {
            linha = m_buffer.substr(0, fim);
            m_buffer.erase(0, fim + 1);
            return true;
        }
        auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(ate - std::chrono::steady_clock::now());
        if (m_saida < 0 || resta.count() <= 0) return false;
        pollfd p{m_saida, POLLIN, 0};
        // Waits only for the time left until ate; a timeout, a poll error or end-of-file ends the
        // read with false.
        int n = ::poll(&p, 1, static_cast<int>(resta.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        char bloco[4096];
        ssize_t lidos = ::read(m_saida, bloco, sizeof bloco);
        if (lidos < 0 && errno == EINTR) continue;
        if (lidos <= 0) return false;
        m_buffer.append(bloco, static_cast<std::size_t>(lidos));
    }
}

nlohmann::json ServicoFalso::comando(const nlohmann::json& pedido) {
    // The lock keeps one thread's answer from being read by another.
    std::lock_guard trava(m_trava);
    if (!pronto()) {
        ADD_FAILURE() << "fake service not running";
        return nullptr;
    }
    std::string linha;
    if (!escrever_tudo(m_entrada, pedido.dump() + "\n") ||
        !ler_linha(linha, std::chrono::steady_clock::now() + kLimiteComando)) {
        ADD_FAILURE() << "no answer from the fake service to " << pedido.dump();
        return nullptr;
    }
    // Parsed without exceptions; the answer must be an object with "ok" set to true.
    auto resposta = nlohmann::json::parse(linha, nullptr, false);
    if (resposta.is_discarded() || !resposta.is_object() || resposta.value("ok", false) != true) {
        ADD_FAILURE() << "fake service refused " << pedido.dump() << ": " << linha;
        return nullptr;
    }
    return resposta;
}

void ServicoFalso::roteiro(const std::string& acao, const std::vector<RespostaRoteiro>& respostas) {
    auto lista = nlohmann::json::array();
    for (const auto& r : respostas) {
        nlohmann::json cabecalhos = nlohmann::json::object();
        // Headers become a JSON object, so a repeated name keeps only its last value.
        for (const auto& [nome, valor] : r.cabecalhos) cabecalhos[nome] = valor;
        lista.push_back({{"status", r.status},
                         {"corpo", r.corpo},
                         {"atraso", r.atraso},
                         {"silencio", r.silencio},
                         {"sem_fim", r.sem_fim},
                         {"cabecalhos", cabecalhos}});
    }
    (void)comando({{"cmd", "roteiro"}, {"acao", acao}, {"respostas", lista}});
}

nlohmann::json ServicoFalso::pedidos() {
    auto r = comando({{"cmd", "pedidos"}});
    // An empty array when the command failed.
    return r.is_object() ? r["pedidos"] : nlohmann::json::array();
}

nlohmann::json ServicoFalso::esperar_pedidos(std::size_t quantos, std::chrono::milliseconds limite) {
    const auto ate = std::chrono::steady_clock::now() + limite;
    for (;;) {
        auto lista = pedidos();
        // Polls every 20 ms. At the time limit it returns the list as it stands, so the caller
        // checks the count.
        if (lista.size() >= quantos || std::chrono::steady_clock::now() >= ate) return lista;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ServicoFalso::limpar() { (void)comando({{"cmd", "limpar"}}); }

void ServicoFalso::pacote(const std::string& caminho, const std::string& arquivo) {
    (void)comando({{"cmd", "pacote"}, {"caminho", caminho}, {"arquivo", arquivo}});
}

void ServicoFalso::atualizacao(const nlohmann::json& manifesto) {
    (void)comando({{"cmd", "atualizacao"}, {"manifesto", manifesto}});
}

void ServicoFalso::sessao(const std::string& token, const std::string& email) {
    (void)comando({{"cmd", "sessao"}, {"token", token}, {"email", email}});
}

std::optional<std::string> cabecalho(const nlohmann::json& pedido, std::string_view nome) {
    for (const auto& par : pedido["cabecalhos"]) {
        auto n = par[0].get<std::string>();
        // Names must be the same length and equal after tolower on each byte, so "content-type"
        // matches "Content-Type"; the first matching pair wins.
        if (std::equal(n.begin(), n.end(), nome.begin(), nome.end(),
                       [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); })) {
            return par[1].get<std::string>();
        }
    }
    return std::nullopt;
}

}  // namespace teste
