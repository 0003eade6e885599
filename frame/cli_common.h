// What the command lines of both tools share: the exit codes, argument
// parsing, opening the port as the windows choose it, and a SequenceUi that
// prints progress and messages instead of showing them.
#pragma once

#include "frame/cli_messages.h"

#include "frame/port_setting.h"
#include "isp/sequence_ui.h"

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// One exit code per failure class (listed in both tools' --help).
enum CliExit {
    kExitOk = 0,
    kExitUsage = 2,        // bad arguments
    kExitNoPort = 3,       // no such port, none selected, or it cannot be opened
    kExitPermission = 4,   // permission denied on the device
    kExitFile = 5,         // file unreadable, refused by the HEX reader, or not writable
    kExitNoAnswer = 6,     // the chip (or bootloader) does not answer
    kExitVerify = 7,       // read back differs from what was expected
    kExitPortFailed = 8,   // the port failed during the run (device gone, I/O error)
};

// The options both tools take and the exit code table, as --help prints
// them (German under a German locale).
std::string OptionsHelp();
std::string ExitCodeHelp();

// Where a run prints: results to out, progress and errors to err.
struct CliStreams {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;  // progress as a bar instead of lines
    std::istream* in = nullptr;  // input of the terminal action; null: standard input
    bool slowClockNoted = false; // the slow ISP clock's note was printed in this run
};

// The note that the chip answered only at the slow ISP clock, once a run
// (every later step of the run would say the same).
void NoteSlowClockOnce(const std::string& tool, CliStreams& io);

// Parsed arguments: positional words in order, options by name ("--port").
struct CliArgs {
    std::vector<std::string> words;
    std::map<std::string, std::string> values;  // options with a value
    std::set<std::string> flags;                 // options without
    std::string error;                           // empty when parsed

    bool Has(const std::string& flag) const { return flags.count(flag) > 0; }
};

// Options are "--name", "--name VALUE" or "--name=VALUE"; "--" ends them,
// "-h" is "--help". valued names the options that take a value, flags the
// others; any other option is an error.
CliArgs ParseCliArgs(int argc, const char* const* argv, const std::set<std::string>& valued,
                     const std::set<std::string>& flags);

// Opens the port for a command: "--port COMn" or "--port DEVICE" (the COM
// number that device has now) when given, else the one Korvano.ini selects
// (ReadPortSetting), in the tool's mode with its lines on. The settings
// file is not written. kExitOk, or the class of the
// failure with its message printed to err (prefixed by tool).
int OpenCliPort(const std::string& tool, const CliArgs& args, const ToolPortMode& mode,
                std::ostream& err);

// The "ports" action: what the COM menu would show, one line per number.
int PrintCliPorts(CliStreams& io);

// Prints a sequence's progress bar to err: a bar redrawn in place on a
// terminal, one line per step otherwise. Statuses are kept; messages go to
// onMessage (default: printed to err as "tool: text").
class CliUi : public SequenceUi {
public:
    CliUi(const std::string& tool, CliStreams& io) : tool_(tool), io_(io) {}
    ~CliUi() override { EndBar(); }

    void SetLabel(const std::string& label) { label_ = label; }
    // The file the run works on: printed escaped wherever a message names it.
    void SetFileName(const std::string& file) { file_ = file; }
    void SetMax(int max) override;
    void SetPosition(int position) override;
    void SetStatus(const std::string& text) override { statuses.push_back(text); }
    void ProcessMessages() override {}
    void ShowMessage(const std::string& text) override;
    bool German() const override { return CliGerman(); }
    void TellSlowClock(const std::string&) override { NoteSlowClockOnce(tool_, io_); }
    // Ends a bar that is still open with a line break.
    void EndBar();

    std::function<void(const std::string&)> onMessage;
    std::vector<std::string> statuses;
    std::vector<std::string> messages;

private:
    std::string tool_;
    CliStreams& io_;
    std::string label_ = "Pages";
    std::string file_;
    int max_ = 0;
    int shown_ = -1;
    bool open_ = false;
};

// A name as it may be printed: control characters (and bytes that are not
// UTF-8) escaped as \n, \t, \r, \xHH, so a file name cannot forge lines or
// move the terminal's cursor.
std::string Printable(const std::string& name);
// A message of one or more lines: each occurrence of name printed as
// Printable(name), any other control character but the line breaks escaped.
std::string PrintableMessage(const std::string& text, const std::string& name);

// A number as the command line takes it: decimal digits only ("38400"),
// for a real number with one '.' between digits ("2.5"); no sign, blank,
// exponent or hex. False for anything else.
bool ParseDecimalWhole(const std::string& text, long& value);
bool ParseDecimalReal(const std::string& text, double& value);

// Ends a run: flushes standard output and, when the result could not be
// written there, says so and turns success into kExitFile.
int FinishOutput(const std::string& tool, CliStreams& io, int code);

// "0x1F"
std::string CliHex2(int value);
// "0x03FF"
std::string CliHex4(int value);
