// Which device each of COM1 to COM9 stands for, on Linux: the scan below
// SysRoot(), the variables and the memory file (com_ports.h gives the rule).
#include "serial/com_ports.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path Canonical(const fs::path& p)
{
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : c;
}

// The path as the user names it, read below root.
fs::path BelowRoot(const std::string& root, const std::string& path)
{
    return fs::path(root) / fs::path(path).relative_path();
}

}  // namespace

bool VariableNamesDevice(const std::string& value, const SerialDevice& device, const std::string& root)
{
    return Canonical(device.path) == Canonical(BelowRoot(root, value));
}

std::string ComMemoryFile()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/korvano/com-numbers";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.config/korvano/com-numbers";
    return {};
}

ComAssignment ListComPorts()
{
    const std::string root = SysRoot();
    std::array<std::string, 9> overrides;
    std::array<bool, 9> present{};
    for (int n = 1; n <= 9; ++n) {
        const char* value = std::getenv(("KORVANO_COM" + std::to_string(n)).c_str());
        if (!value || !*value) continue;
        overrides[n - 1] = value;
        std::error_code ec;
        present[n - 1] = fs::exists(value, ec);  // stat only
    }
    return AssignWithMemory(ScanSerialDevices(root), overrides, present, root);
}

bool IsDevicePath(const std::string& name)
{
    return !name.empty() && name[0] == '/';
}

int ComNumberForPath(const ComAssignment& ports, const std::string& path)
{
    if (path.empty() || path[0] != '/') return 0;
    const fs::path below = Canonical(BelowRoot(SysRoot(), path));
    for (const ComEntry& e : ports.entries) {
        if (e.path.empty() || e.source == ComEntry::Source::Virtual) continue;
        const fs::path target = Canonical(e.path);
        if (target == below) return e.number;
        // A variable's device is used as given, not below the root.
        if (e.source == ComEntry::Source::Variable && target == Canonical(path)) return e.number;
    }
    return 0;
}
