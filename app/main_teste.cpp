// The test programs' start: the automation interface the end-to-end tests drive,
// VELKORA_TESTE_AVISOS_INICIO_MS to shorten the wait before the notices loop's first cycle
// (later cycles the tests start with wake-ups, a focus event, never with the clock), and
// VELKORA_TESTE_SAIDA_PAUSA_MS to hold the quit path in its exit event.
#include <cstdlib>

#include "app/run.hpp"
#include "platform/automacao.hpp"

int main(int argc, char** argv) {
    velkora::OpcoesTeste teste;
    teste.automacao = plataforma::instalar_automacao;
    teste.inicio_avisos = velkora::ler_milissegundos(std::getenv("VELKORA_TESTE_AVISOS_INICIO_MS"));
    teste.pausa_saida = velkora::ler_milissegundos(std::getenv("VELKORA_TESTE_SAIDA_PAUSA_MS"));
    velkora::run(argc, argv, teste);
}
