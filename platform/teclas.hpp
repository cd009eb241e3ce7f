#pragma once

#include <cstdint>
#include <map>

namespace plataforma {

// The keys held down on one view, from press to release, told apart from their repeats and
// from the copies of their events the web view hands on again once the page has not taken them
// (the copy keeps the event's time and may come after the next event). Times are the events'
// own, in milliseconds, wrapping; 0 is an unknown time. Main thread.
class TeclasPresas {
public:
    // Whether this press starts holding the key: false for a repeat or a copy of a press seen.
    bool pressionar(std::uint32_t codigo, std::uint32_t tempo);
    void soltar(std::uint32_t codigo, std::uint32_t tempo);
    // The view lost the keyboard, so a release may come elsewhere: every key counts as let go.
    void esquecer();

private:
    // The latest release of the key, `tempo` if later than the one known.
    void marcar_solta(std::uint32_t codigo, std::uint32_t tempo);

    // By key code: when it was pressed, while held, and when it was last let go.
    std::map<std::uint32_t, std::uint32_t> m_presas;
    std::map<std::uint32_t, std::uint32_t> m_soltas;
};

}  // namespace plataforma
