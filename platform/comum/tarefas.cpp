/*
 * Runs work on threads. lancar queues short tasks on a deque that a fixed set of workers drain,
 * sharing one mutex and condition variable. lancar_longa gives each long task its own stoppable
 * thread. Despertador is a separate pending flag with a condition variable, used for timed waits
 * that a signal or a stop request can end early.
 */
#include "platform/tarefas.hpp"

#include <deque>
#include <list>
#include <thread>
#include <vector>

namespace plataforma {

void Despertador::sinalizar() {
    {
        std::lock_guard trava(m_mutex);
        m_pendente = true;
    }
    m_cv.notify_all();
}

// Returns true when signalled, and false on timeout or on a stop request. A signal sent before the
// wait still counts because the flag stays set until it is consumed here, and several signals fold
// into one wake-up.
bool Despertador::esperar(std::chrono::milliseconds limite, std::stop_token parar) {
    std::unique_lock trava(m_mutex);
    bool acordou = m_cv.wait_for(trava, std::move(parar), limite, [this] { return m_pendente; });
    if (acordou) m_pendente = false;
    return acordou;
}

namespace {

class PoolTarefas final : public Tarefas {
public:
    explicit PoolTarefas(unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            m_trabalhadores.emplace_back([this](const std::stop_token& parar) { trabalhar(parar); });
        }
    }

    // Every thread is asked to stop, and the condition variable is notified so idle workers wake;
    // the jthread destructors then join. A long task that never checks its stop_token therefore
    // blocks destruction.
    ~PoolTarefas() override {
        for (auto& t : m_trabalhadores) t.request_stop();
        for (auto& t : m_longas) t.request_stop();
        m_cv.notify_all();
    }

    void lancar(std::function<void()> tarefa) override {
        {
            std::lock_guard trava(m_mutex);
            m_fila.push_back(std::move(tarefa));
        }
        m_cv.notify_one();
    }

    void lancar_longa(std::function<void(std::stop_token)> tarefa) override {
        std::lock_guard trava(m_mutex);
        m_longas.emplace_back(std::move(tarefa));
    }

private:
    void trabalhar(const std::stop_token& parar) {
        for (;;) {
            std::function<void()> tarefa;
            {
                std::unique_lock trava(m_mutex);
                // The wait returns false only when a stop is requested and the queue is empty, so
                // tasks still queued at shutdown are run first.
                if (!m_cv.wait(trava, parar, [this] { return !m_fila.empty(); })) return;
                tarefa = std::move(m_fila.front());
                m_fila.pop_front();
            }
            // Runs outside the lock so other workers can take tasks meanwhile.
            tarefa();
        }
    }

    std::mutex m_mutex;
    std::condition_variable_any m_cv;
    std::deque<std::function<void()>> m_fila;
    std::list<std::jthread> m_longas;
    // Declared last: the threads stop and join before the queue goes away.
    std::vector<std::jthread> m_trabalhadores;
};

}  // namespace

std::unique_ptr<Tarefas> criar_tarefas(unsigned trabalhadores) {
    return std::make_unique<PoolTarefas>(trabalhadores);
}

}  // namespace plataforma
