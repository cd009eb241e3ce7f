#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

#include <nlohmann/json.hpp>

namespace teste {

// One scripted answer of the fake service.
struct RespostaRoteiro {
    int status = 200;
    // An object, array, number or boolean goes out as JSON; a string goes out as it is;
    // null means an empty body.
    nlohmann::json corpo;
    double atraso = 0;      // seconds before answering
    bool silencio = false;  // accept the request and never answer
    bool sem_fim = false;   // the body never ends: blanks follow it until the client stops
    std::vector<std::pair<std::string, std::string>> cabecalhos;
};

// Runs tests/servico/servico_falso.py on a loopback port for the life of the object.
// Commands go over the script's stdin; each waits for its one-line answer.
class ServicoFalso {
public:
    static constexpr int kPortaPadrao = 18931;  // the test build's compiled origin

    explicit ServicoFalso(int porta = kPortaPadrao, std::vector<std::string> contas = {});
    ~ServicoFalso();
    ServicoFalso(const ServicoFalso&) = delete;
    ServicoFalso& operator=(const ServicoFalso&) = delete;

    // False when the script did not start; the constructor has already reported why.
    bool pronto() const { return m_pid > 0 && m_porta > 0; }
    int porta() const { return m_porta; }
    // "http://127.0.0.1:<port>/"
    std::string origem() const;

    // Queues answers for an ajax/app.php action ("eu") or a path ("/browse/").
    void roteiro(const std::string& acao, const std::vector<RespostaRoteiro>& respostas);
    // Every request received so far, oldest first.
    nlohmann::json pedidos();
    // Polls the request log until it holds at least `quantos` requests or the time is up.
    nlohmann::json esperar_pedidos(std::size_t quantos,
                                   std::chrono::milliseconds limite = std::chrono::seconds(10));
    void limpar();
    void pacote(const std::string& caminho, const std::string& arquivo);
    // The update endpoint answers this manifest from now on; null: no update (204).
    void atualizacao(const nlohmann::json& manifesto);
    // Makes `token` a known session of the account `email`.
    void sessao(const std::string& token, const std::string& email);

    // Sends one command object and returns the answer object (null on a broken channel).
    nlohmann::json comando(const nlohmann::json& pedido);

private:
    bool ler_linha(std::string& linha, std::chrono::steady_clock::time_point ate);
    void encerrar();

    std::mutex m_trava;
    pid_t m_pid = -1;
    int m_entrada = -1;  // the script's stdin
    int m_saida = -1;    // the script's stdout
    int m_porta = 0;
    std::string m_buffer;
};

// The value of a header in a recorded request, its name matched without regard to case.
std::optional<std::string> cabecalho(const nlohmann::json& pedido, std::string_view nome);

}  // namespace teste
