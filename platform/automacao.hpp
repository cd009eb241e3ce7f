#pragma once

namespace plataforma {

class Aplicacao;

// The automation interface the end-to-end tests drive over the private session bus.
// Linked only into the test programs. Main thread, once the setup step ran.
void instalar_automacao(Aplicacao& app);

}  // namespace plataforma
