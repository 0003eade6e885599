#include "frame/source_build.h"

#include "frame/cli_messages.h"

namespace {

// A message box starts its sentence with a capital (the command line's
// follow "korvaisp: ").
std::string Sentence(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

}  // namespace

std::string BuildForWindow(SequenceUi& ui, const std::string& source, const Part& part, long hz)
{
    if (hz <= 0) {
        ui.ShowMessage(Sentence(GermanMsg(kBuildNoClock)));
        return {};
    }
    const CBuild build = BuildCProgram(source, part, hz, FindAvrToolchain());
    switch (build.result) {
    case CBuild::Result::Built:
        return build.hexPath;
    case CBuild::Result::NoToolchain:
        ui.ShowMessage(NoToolchainWindowMessage());
        break;
    case CBuild::Result::Failed:
        ui.ShowMessage(Sentence(GermanMsg(kBuildFailed)) + "\n\n" + build.output);
        break;
    case CBuild::Result::CannotRun:
        ui.ShowMessage(Sentence(GermanMsg(kBuildCannotRun)) + build.detail);
        break;
    case CBuild::Result::CannotWrite:
        ui.ShowMessage(Sentence(GermanMsg(kBuildCannotWrite)) + build.detail);
        break;
    }
    return {};
}

std::string BuiltForLine(const Part& part, long hz)
{
    return MsgFill(true, "built for the {0} at F_CPU = {1} Hz", {std::string(part.name), std::to_string(hz)});
}

std::string NoToolchainWindowMessage()
{
    return Sentence(GermanMsg(NoToolchainMessage()));
}
