#include "frame/failure_advice.h"

#include "frame/labels.h"
#include "frame/cli_messages.h"
#include "serial/port_problem.h"
#include "serial/serial_line.h"

#include <cerrno>

Failure PortOr(Failure chip)
{
    if (ComFault()) return Failure::PortGone;
    if (!ComOpen()) return PortProblemOf(ComLastErrno()) == PortProblem::InUse ? Failure::PortInUse : Failure::NoPort;
    return chip;
}

namespace {

// A label as the advice names it: in quotes.
std::string Q(const char* label) { return std::string("\"") + label + "\""; }

}  // namespace

std::string FailureAdvice(Failure failure, const std::string& detail)
{
    using namespace label;
    const std::string gnd = kResGnd, open = kResOpen;
    std::string found;
    std::string next;
    switch (failure) {
    case Failure::None:
        return "";
    case Failure::NoPort:
        found = "Es ist kein Port ge\u00f6ffnet, es wurde nichts zum Board gesendet.";
        next = "Ist der Adapter eingesteckt? W\u00e4hlen Sie im Men\u00fc " + Q(kComMenu) +
               " den Port, an dem das Board h\u00e4ngt.";
        break;
    case Failure::PortInUse:
        found = "Der Port ist in einem anderen Programm ge\u00f6ffnet (dem anderen Werkzeug oder einer "
                "Kommandozeile am selben Board); es wurde nichts zum Board gesendet.";
        next = "Beenden Sie das andere Programm oder warten Sie, bis es fertig ist, und w\u00e4hlen Sie dann "
               "im Men\u00fc \"COM\" den Port neu.";
        break;
    case Failure::PortGone:
        found = "Die Verbindung zum Board ist w\u00e4hrend des Ablaufs abgerissen.";
        next = "Ist der Adapter noch eingesteckt? Stecken Sie ihn wieder ein, w\u00e4hlen Sie den Port "
               "im Men\u00fc " + Q(kComMenu) + " neu und wiederholen Sie den Schritt.";
        break;
    case Failure::NoIspEcho:
        found = "Der Chip antwortet nicht auf \"Programming Enable\" (kein Echo 0x53), er wurde nicht "
                "ver\u00e4ndert.";
        next = "Steckt der Jumper auf " + gnd + "? Ist das Board angeschlossen und im Men\u00fc " + Q(kComMenu) +
               " der richtige Port gew\u00e4hlt?";
        break;
    case Failure::NoFuseEcho:
        found = "Der Chip hat das Schreiben der Fuses nicht best\u00e4tigt (kein Echo 0xA8).";
        next = "Steckt der Jumper auf " + gnd + "? Wiederholen Sie " + Q(kFuseProg) + ".";
        break;
    case Failure::NoGreeting:
        found = "Der Bootloader antwortet nicht (keine Begr\u00fc\u00dfung 0x69), es wurde nichts "
                "geschrieben.";
        next = "Ist der Bootloader installiert (Registerkarte " + Q(kInitTab) + ", " + Q(kInstall) +
               ") und der Jumper auf " + open + "?";
        break;
    case Failure::PageAnswer:
        found = "Der Bootloader hat eine Seite nicht wie erwartet best\u00e4tigt; der Upload wurde "
                "dort abgebrochen.";
        next = "Ist der Jumper auf " + open + "? Installieren Sie den Bootloader neu (" + Q(kInstall) + ", " +
               gnd + ") und laden Sie das Programm noch einmal.";
        break;
    }
    std::string text = found;
    if (!detail.empty()) text += "\n(" + PortReasonIn(true, detail) + ")";
    return text + "\n\n" + next;
}
