// Standard input of korvatest terminal, taken without waiting, and Ctrl+C;
// one implementation per platform (posix/, win32/).
#pragma once

#include <cstddef>
#include <string>

class TerminalInput {
public:
    TerminalInput();   // Ctrl+C now ends the terminal instead of the program
    ~TerminalInput();  // and no longer
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    // Appends what standard input holds now, until pending holds limit
    // bytes (the rest waits where it is, not in memory); false once it has
    // ended.
    bool Take(std::string& pending, std::size_t limit);
    bool Interrupted() const;
};
