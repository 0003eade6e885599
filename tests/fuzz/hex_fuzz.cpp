// libFuzzer target for the HEX reader: each input becomes a file that
// LoadHexFile reads with a listing box. Built and run by scripts/fuzz-hex.
//
// Besides crashes and sanitizer reports it checks what every load must keep:
// HighestAddress within the image, a refused file changing nothing, and the
// listing box never growing past the 261-line rule's bound.
#include "isp/flash_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class LinesBox : public ListingBox {
public:
    std::vector<std::string> lines;
    void Clear() override { lines.clear(); }
    void Append(const std::string& line) override { lines.push_back(line); }
    void AddToLast(const std::string& text) override
    {
        if (lines.empty()) std::abort();  // the reader always appends first
        lines.back() += text;
    }
    int Count() const override { return static_cast<int>(lines.size()); }
};

std::string& InputPath()
{
    static std::string path = [] {
        char name[] = "/tmp/korva-hex-fuzz-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        std::atexit([] { std::remove(InputPath().c_str()); });
        return std::string(name);
    }();
    return path;
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "hex_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = InputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);

    // A recognisable state, to see whether a refused load kept it.
    for (int i = 0; i < kFlashImageSize; ++i) FlashImage[i] = static_cast<std::uint8_t>(i);
    HighestAddress = 4321;
    LinesBox box;
    box.lines = {"before"};

    const HexLoadResult r = LoadHexFile(path, &box);
    Check(r.opened, "the input file did not open");
    Check(HighestAddress <= kFlashImageSize - 1, "HighestAddress outside the image");
    Check(box.Count() <= 262, "listing box past its bound");
    Check(r.ok == r.problem.empty(), "ok and problem disagree");
    Check(r.records >= 0, "negative record count");
    if (!r.ok && r.problemLine > 0) {
        Check(HighestAddress == 4321, "refused load changed HighestAddress");
        Check(box.lines.size() == 1 && box.lines[0] == "before", "refused load changed the listing");
        for (int i = 0; i < kFlashImageSize; ++i)
            Check(FlashImage[i] == static_cast<std::uint8_t>(i), "refused load changed the image");
    } else {
        Check(box.Count() >= 1, "a stored load listed nothing");
    }
    return 0;
}
