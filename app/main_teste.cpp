// The test programs' start: the automation interface the end-to-end tests drive, and
// VELKORA_TESTE_AVISOS_INICIO_MS to shorten the wait before the notices loop's first cycle.
// Later cycles the tests start with wake-ups (a focus event), never with the clock.
#include <cstdlib>

#include "app/run.hpp"
#include "platform/automacao.hpp"

int main(int argc, char** argv) {
    velkora::OpcoesTeste teste;
    teste.automacao = plataforma::instalar_automacao;
    teste.inicio_avisos = velkora::ler_milissegundos(std::getenv("VELKORA_TESTE_AVISOS_INICIO_MS"));
    velkora::run(argc, argv, teste);
}
