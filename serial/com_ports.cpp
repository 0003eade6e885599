// The COM numbering rule of com_ports.h and its memory file, the same on
// both platforms; what is found and where the memory lives are each
// platform's (com_ports_posix.cpp, com_ports_win32.cpp).
#include "serial/com_ports.h"

#include "files/file_layer.h"
#include "files/replace_file.h"
#include "serial/windows_devices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxMemoryBytes = 16 * 1024;
constexpr std::size_t kMaxKeyLength = 200;

// k for COM(k+1) on Windows, or "ttySk" with k = 0..8, else nothing.
std::optional<int> BuiltInIndex(const SerialDevice& d)
{
    if (d.comNumber >= 1 && d.comNumber <= 9) return d.comNumber - 1;
    if (d.kind != SerialDevice::Kind::BuiltIn) return std::nullopt;
    if (d.name.size() != 5 || d.name.compare(0, 4, "ttyS") != 0) return std::nullopt;
    if (d.name[4] < '0' || d.name[4] > '8') return std::nullopt;
    return d.name[4] - '0';
}

bool PrintableKey(const std::string& key)
{
    if (key.empty() || key.size() > kMaxKeyLength) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
}

}  // namespace

std::string ComMemoryKey(const SerialDevice& device)
{
    if (!device.stableId.empty()) return device.stableId;
    return device.byId.empty() ? "tty:" + device.name : device.byId;
}

namespace {

// A port Windows lists is named by its COM name ("\\.\COM11", "com11");
// any other by its path.
bool NamedBy(const std::string& value, const SerialDevice& device, const std::string& root)
{
    if (device.comNumber) return ComPortNumber(value) == device.comNumber;
    return VariableNamesDevice(value, device, root);
}

// The numbers being given: what AssignComNumbers builds step by step.
struct Numbering {
    ComAssignment a;
    std::array<bool, 9> taken{};
    std::array<bool, 9> reserved{};  // built-in ports, present or hidden by a variable
    std::set<std::string> claimed;   // found devices a variable names
    std::set<std::string> numbered;  // built-in ports
};

// 1. The variables. A device that a variable names is not numbered again.
void NumberVariables(Numbering& x, const SerialScan& scan, const std::array<std::string, 9>& overrides,
                     const std::array<bool, 9>& overridePresent, const std::string& root)
{
    for (int n = 1; n <= 9; ++n) {
        const std::string& value = overrides[n - 1];
        if (value.empty()) continue;
        ComEntry& e = x.a.entries[n - 1];
        x.taken[n - 1] = true;
        if (value == "virtual") {
            e.source = ComEntry::Source::Virtual;
            e.device = e.path = value;
            e.description = "virtuelles Board";
            e.present = true;
            continue;
        }
        e.source = ComEntry::Source::Variable;
        e.device = e.path = value;
        e.present = overridePresent[n - 1];
        e.description = "KORVANO_COM" + std::to_string(n);
        // A found device named by the variable is opened where it was found.
        for (const SerialDevice& d : scan.devices) {
            if (!NamedBy(value, d, root)) continue;
            x.claimed.insert(d.name);
            e.path = d.path;
            e.description = DescribeDevice(d, scan.devices);
            e.present = true;
        }
        for (const SerialDevice& c : scan.consoles) {
            if (!NamedBy(value, c, root)) continue;
            e.source = ComEntry::Source::Console;
            e.path.clear();
            e.description = "Systemkonsole";
            e.present = false;
        }
    }
}

// 2. Built-in ports ttyS0..ttyS8 own their numbers; the console's stays empty.
void NumberBuiltIns(Numbering& x, const SerialScan& scan)
{
    for (const SerialDevice& d : scan.devices) {
        const auto k = BuiltInIndex(d);
        if (!k) continue;
        x.numbered.insert(d.name);
        x.reserved[*k] = true;
        if (x.taken[*k]) continue;
        x.taken[*k] = true;
        ComEntry& e = x.a.entries[*k];
        e.source = ComEntry::Source::BuiltIn;
        e.device = d.device;
        e.path = d.path;
        e.description = DescribeDevice(d, scan.devices);
        e.present = true;
    }
    for (const SerialDevice& c : scan.consoles) {
        const auto k = BuiltInIndex(c);
        if (!k) continue;
        x.reserved[*k] = true;
        if (x.taken[*k]) continue;
        x.taken[*k] = true;
        ComEntry& e = x.a.entries[*k];
        e.source = ComEntry::Source::Console;
        e.device = c.device;
        e.description = "Systemkonsole";
    }
}

// 3. Everything else by its remembered number, then new numbers.
void NumberTheRest(Numbering& x, const SerialScan& scan)
{
    ComAssignment& a = x.a;
    std::vector<const SerialDevice*> others;
    std::set<std::string> presentKeys;
    for (const SerialDevice& d : scan.devices) {
        if (x.numbered.count(d.name) || x.claimed.count(d.name)) continue;
        others.push_back(&d);
        presentKeys.insert(ComMemoryKey(d));
    }
    const auto give = [&](const SerialDevice& d, int n) {
        x.taken[n - 1] = true;
        ComEntry& e = a.entries[n - 1];
        e.source = ComEntry::Source::Adapter;
        e.device = d.device;
        e.path = d.path;
        e.description = DescribeDevice(d, scan.devices);
        e.present = true;
    };
    const auto remembered = [&](const std::string& key) -> int {
        for (const ComMemory& m : a.memory)
            if (m.key == key) return m.number;
        return 0;
    };
    struct Pending {
        const SerialDevice* device;
        bool keep;  // the new number is remembered
    };
    std::vector<Pending> pending;
    for (const SerialDevice* d : others) {
        const int n = remembered(ComMemoryKey(*d));
        if (n >= 1 && n <= 9 && !x.taken[n - 1] && !x.reserved[n - 1])
            give(*d, n);
        else
            pending.push_back({d, n == 0 || x.reserved[n - 1]});
    }
    for (const Pending& p : pending) {
        const std::string key = ComMemoryKey(*p.device);
        int free = 0;
        for (int n = 1; n <= 9 && !free; ++n) {
            if (x.taken[n - 1] || x.reserved[n - 1]) continue;
            const bool heldByOther = std::any_of(a.memory.begin(), a.memory.end(), [&](const ComMemory& m) {
                return m.number == n && m.key != key;
            });
            if (!heldByOther) free = n;
        }
        if (!free && p.keep) {
            // Take over the number given longest ago to a port not here now.
            for (auto it = a.memory.begin(); it != a.memory.end(); ++it) {
                if (it->number < 1 || it->number > 9 || presentKeys.count(it->key)) continue;
                if (x.taken[it->number - 1] || x.reserved[it->number - 1]) continue;
                free = it->number;
                a.memory.erase(it);
                break;
            }
        }
        if (!free) {
            a.unnumbered.push_back(*p.device);
            continue;
        }
        give(*p.device, free);
        if (p.keep) {
            a.memory.erase(std::remove_if(a.memory.begin(), a.memory.end(),
                                          [&](const ComMemory& m) { return m.key == key; }),
                           a.memory.end());
            a.memory.push_back({free, key});
            a.memoryChanged = true;
        }
    }
}

}  // namespace

ComAssignment AssignComNumbers(const SerialScan& scan, const std::array<std::string, 9>& overrides,
                               const std::array<bool, 9>& overridePresent,
                               const std::vector<ComMemory>& memory, const std::string& root)
{
    Numbering x;
    x.a.memory = memory;
    for (int n = 1; n <= 9; ++n) x.a.entries[n - 1].number = n;
    NumberVariables(x, scan, overrides, overridePresent, root);
    NumberBuiltIns(x, scan);
    NumberTheRest(x, scan);
    return x.a;
}

std::vector<ComMemory> ReadComMemory(const std::string& file)
{
    std::vector<ComMemory> memory;
    // Through the file layer: a FIFO or device there never blocks the menu.
    std::string text;
    FileError error;
    if (!ReadSmallFile(file, 4 * kMaxMemoryBytes, text, error)) return memory;
    text.resize(std::min(text.size(), kMaxMemoryBytes));   // what lies beyond is not read
    std::set<int> numbers;
    std::set<std::string> keys;
    std::size_t start = 0;
    while (start < text.size() && memory.size() < 9) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "COMn key"
        if (line.size() < 6 || line.compare(0, 3, "COM") != 0 || line[3] < '1' || line[3] > '9' ||
            line[4] != ' ')
            continue;
        const int n = line[3] - '0';
        const std::string key = line.substr(5);
        if (!PrintableKey(key) || numbers.count(n) || keys.count(key)) continue;
        numbers.insert(n);
        keys.insert(key);
        memory.push_back({n, key});
    }
    return memory;
}

bool WriteComMemory(const std::string& file, const std::vector<ComMemory>& memory)
{
    std::string text =
        "# COM numbers given to serial ports by korvaisp and korvatest, oldest first\n";
    for (const ComMemory& m : memory) {
        if (m.number < 1 || m.number > 9 || !PrintableKey(m.key)) continue;
        text += "COM" + std::to_string(m.number) + " " + m.key + "\n";
    }
    std::error_code ec;
    fs::create_directories(fs::path(std::u8string(file.begin(), file.end())).parent_path(), ec);
    std::string error;
    return ReplaceFile(file, text, FileReplace::Always, error);
}

ComEntry ComEntryFor(int n)
{
    const char* value = std::getenv(("KORVANO_COM" + std::to_string(n)).c_str());
    if (value && std::string(value) == "virtual") {
        ComEntry e;
        e.number = n;
        e.source = ComEntry::Source::Virtual;
        e.device = e.path = value;
        e.description = "virtuelles Board";
        e.present = true;
        return e;
    }
    return ListComPorts().entries[n - 1];
}

ComAssignment AssignWithMemory(const SerialScan& scan, const std::array<std::string, 9>& overrides,
                               const std::array<bool, 9>& overridePresent, const std::string& root)
{
    // A memory that could not be written is kept here for the rest of the run.
    static bool holding = false;
    static std::string heldFile;
    static std::vector<ComMemory> held;
    const std::string file = ComMemoryFile();
    if (heldFile != file) holding = false;
    std::vector<ComMemory> memory;
    if (holding)
        memory = held;
    else if (!file.empty())
        memory = ReadComMemory(file);
    ComAssignment a = AssignComNumbers(scan, overrides, overridePresent, memory, root);
    if (a.memoryChanged) {
        holding = file.empty() || !WriteComMemory(file, a.memory);
        heldFile = file;
        held = a.memory;
    }
    return a;
}
