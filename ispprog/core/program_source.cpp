/*
 * Turns a C source into a programmed chip through two ISP sessions with a build between them. The
 * first session only reads, because the build needs the part and its clock. The second is
 * WriteLoadedImage, which does the erasing and writing. Each failed step returns before that one
 * starts.
 */
#include "ispprog/core/program_source.h"

#include "frame/source_build.h"
#include "isp/c_program.h"
#include "isp/isp_part.h"
#include "isp/isp_read.h"
#include "serial/serial_line.h"

IspOutcome RunProgramSource(SequenceUi& ui, ListingBox* listing, const std::string& source,
                            const std::function<bool()>& overBootloader)
{
    if (source.empty()) return IspOutcome::Cancelled;
    if (!FindAvrToolchain().Found()) {
        ui.ShowMessage(NoToolchainWindowMessage());
        return IspOutcome::FileRefused;
    }
    ClearComFault();
    bool unknown = false;
    FuseBytes f;
    const ReadOutcome read = IspReadSession([&] {
        unknown = !IspIdentifyPart();
        if (!unknown) f = IspReadFuses();
    });
    // A port fault outranks whatever was read over that line. unknown is set only inside the
    // session body, so it is tested before the general NoAnswer.
    if (ComFault() || read == ReadOutcome::PortFailed) return IspOutcome::PortFailed;
    if (unknown) return IspOutcome::UnknownPart;
    if (read != ReadOutcome::Done) return IspOutcome::NoAnswer;
    ui.ProcessMessages();

    const Part& part = IspPart();
    const long hz = BuildClockHz(part, Fuses{f.low, f.high, f.extended});
    const std::string hex = BuildForWindow(ui, source, part, hz);
    if (hex.empty()) return IspOutcome::FileRefused;
    if (!LoadImageFile(ui, listing, hex)) return IspOutcome::FileRefused;
    if (listing) listing->Append(BuiltForLine(part, hz));
    ui.ProcessMessages();
    return WriteLoadedImage(ui, false, overBootloader);
}
