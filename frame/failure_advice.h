// What a window says after a sequence that failed, when the tool can tell
// the likely cause: what was found and what the learner does next. The
// status fields keep their short texts; this is the message box beside them.
#pragma once

#include <string>

enum class Failure {
    None,
    NoPort,       // no port is open
    PortInUse,    // no port is open: another program holds it (the other tool on the same board)
    PortGone,     // the port failed during the sequence (adapter pulled, I/O error)
    NoIspEcho,    // Programming Enable got no 0x53 echo
    NoFuseEcho,   // the chip entered programming mode but did not confirm a fuse write
    NoGreeting,   // the bootloader did not greet (0x69)
    PageAnswer,   // the bootloader answered a page frame wrongly
};

// The port's part first: no port open or a port that failed since the last
// ClearComFault (the serial line unit's state); otherwise `chip`.
Failure PortOr(Failure chip);

// The German message for a failure; detail (a page and its answer, a
// device's reason) is added where given. Empty for None.
std::string FailureAdvice(Failure failure, const std::string& detail = "");
