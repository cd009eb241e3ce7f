#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

namespace plataforma {

// A wake-up that keeps at most one pending signal: a signal given while nobody
// waits ends the next wait at once; further signals before that add nothing.
class Despertador {
public:
    void sinalizar();
    // True when woken by a signal, false when the time ran out or a stop was asked.
    bool esperar(std::chrono::milliseconds limite, std::stop_token parar = {});

private:
    std::mutex m_mutex;
    std::condition_variable_any m_cv;
    bool m_pendente = false;
};

// Worker threads for short tasks, plus long-lived tasks that run until stopped.
class Tarefas {
public:
    virtual ~Tarefas() = default;
    // Runs the task on a worker; nothing waits for it.
    virtual void lancar(std::function<void()> tarefa) = 0;
    // A long-lived task with its own thread; it should honour the stop token.
    virtual void lancar_longa(std::function<void(std::stop_token)> tarefa) = 0;
};

}  // namespace plataforma

#include <memory>

namespace plataforma {
// Worker threads shared by the program's short tasks; the destructor stops and
// joins every thread, long-lived ones included.
std::unique_ptr<Tarefas> criar_tarefas(unsigned trabalhadores);
}  // namespace plataforma
