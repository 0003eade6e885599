// State of the Terminal panel beyond its controls; owned by that panel's code.
#pragma once

#include "testbench/core/terminal.h"

struct TerminalState {
    // The lines MemoBinIn and MemoTextIn show; the widgets are updated from
    // the lines each poll reports as changed.
    ReceiveMemos memos;

    // The lines received bytes are appended to: always the memos' last.
    int BinInLine() const { return memos.binIn.current; }
    int TextInLine() const { return memos.textIn.current; }
};
