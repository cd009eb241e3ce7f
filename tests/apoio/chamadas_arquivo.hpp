#pragma once

#include <string>
#include <vector>

namespace teste {

// While one lives, the test program's fsync and rename calls (which stand before the C library's
// own, see chamadas_arquivo.cpp) are noted in order, as "fsync <path>" and "rename <from> <to>",
// and each fsync fails with `erro_fsync` when that is not 0. One at a time.
class Chamadas {
public:
    explicit Chamadas(int erro_fsync = 0);
    ~Chamadas();
    Chamadas(const Chamadas&) = delete;
    Chamadas& operator=(const Chamadas&) = delete;

    std::vector<std::string> feitas() const;
};

}  // namespace teste
