// Which device each of COM1 to COM9 stands for, on Windows: the system's
// own numbers. COMn is \\.\COMn when HKLM\HARDWARE\DEVICEMAP\SERIALCOMM
// lists it, described by the friendly name SetupAPI has for it;
// KORVANO_COMn decides COMn first, as everywhere. Nothing is opened.
#include "serial/com_ports.h"

#include "files/win32_text.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include <windows.h>
#include <setupapi.h>
#include <devguid.h>

namespace {

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "COM12" and "\\.\COM12" -> 12 (any number), else 0.
int SystemComNumber(const std::string& name)
{
    std::string s = Lower(name);
    if (s.rfind("\\\\.\\", 0) == 0) s = s.substr(4);
    if (s.size() < 4 || s.size() > 6 || s.compare(0, 3, "com") != 0 || s[3] == '0') return 0;
    int n = 0;
    for (size_t i = 3; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return 0;
        n = n * 10 + (s[i] - '0');
    }
    return n;
}

// "COM3" -> 3 for COM1 to COM9, else 0.
int ComDigit(const std::string& name)
{
    const int n = name.size() == 4 ? SystemComNumber(name) : 0;
    return n <= 9 ? n : 0;
}

// The COM names the system lists now.
std::map<int, std::string> SystemComPorts()
{
    std::map<int, std::string> found;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return found;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        wchar_t data[64];
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG r = RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data),
                                     &dataBytes);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || type != REG_SZ) continue;
        data[dataBytes / sizeof(wchar_t)] = L'\0';
        const std::string com = Utf8FromWide(data);
        if (const int n = ComDigit(com)) found[n] = Utf8FromWide(name);
    }
    RegCloseKey(key);
    return found;
}

// Friendly names of the ports SetupAPI knows, by COM number.
std::map<int, std::string> FriendlyNames()
{
    std::map<int, std::string> names;
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return names;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
        HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) continue;
        wchar_t port[64];
        DWORD bytes = sizeof port - sizeof(wchar_t);
        DWORD type = 0;
        const bool named = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(port),
                                            &bytes) == ERROR_SUCCESS && type == REG_SZ;
        RegCloseKey(key);
        if (!named) continue;
        port[bytes / sizeof(wchar_t)] = L'\0';
        const int n = ComDigit(Utf8FromWide(port));
        if (!n) continue;
        wchar_t friendly[256];
        DWORD size = sizeof friendly - sizeof(wchar_t);
        if (SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_FRIENDLYNAME, nullptr,
                                              reinterpret_cast<BYTE*>(friendly), size, &size)) {
            friendly[std::min<DWORD>(size / sizeof(wchar_t), 255)] = L'\0';
            names[n] = Utf8FromWide(friendly);
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return names;
}

ComEntry VariableEntry(int n, const std::string& value)
{
    ComEntry e;
    e.number = n;
    if (value == "virtual") {
        e.source = ComEntry::Source::Virtual;
        e.device = e.path = value;
        e.description = "virtuelles Board";
        e.present = true;
        return e;
    }
    e.source = ComEntry::Source::Variable;
    e.device = e.path = value;
    e.description = "KORVANO_COM" + std::to_string(n);
    e.present = true;  // opening it tells whether it is there
    return e;
}

}  // namespace

std::string DescribeDevice(const SerialDevice& device, const std::vector<SerialDevice>&)
{
    return device.product.empty() ? device.name : device.product;
}

ComAssignment ListComPorts()
{
    ComAssignment a;
    const std::map<int, std::string> system = SystemComPorts();
    const std::map<int, std::string> friendly = system.empty() ? std::map<int, std::string>() : FriendlyNames();
    for (int n = 1; n <= 9; ++n) {
        ComEntry& e = a.entries[n - 1];
        e.number = n;
        if (const char* value = std::getenv(("KORVANO_COM" + std::to_string(n)).c_str()); value && *value) {
            e = VariableEntry(n, value);
            continue;
        }
        const auto it = system.find(n);
        if (it == system.end()) continue;
        e.source = ComEntry::Source::BuiltIn;
        e.device = "COM" + std::to_string(n);
        e.path = "\\\\.\\COM" + std::to_string(n);
        const auto f = friendly.find(n);
        e.description = f != friendly.end() ? f->second : it->second;  // "\Device\Serial0" without one
        e.present = true;
    }
    return a;
}

ComEntry ComEntryFor(int n)
{
    const char* value = std::getenv(("KORVANO_COM" + std::to_string(n)).c_str());
    if (value && std::string(value) == "virtual") return VariableEntry(n, value);
    return ListComPorts().entries[n - 1];
}

bool IsDevicePath(const std::string& name)
{
    return name.rfind("\\\\.\\", 0) == 0 || SystemComNumber(name) > 9;
}

int ComNumberForPath(const ComAssignment& ports, const std::string& path)
{
    if (path.empty()) return 0;
    // "COM12" is the device \\.\COM12.
    const int system = SystemComNumber(path);
    const std::string device = Lower(system > 9 && path.find('\\') == std::string::npos ? "\\\\.\\" + path : path);
    for (const ComEntry& e : ports.entries) {
        if (e.path.empty() || e.source == ComEntry::Source::Virtual) continue;
        if (Lower(e.path) == device || Lower(e.device) == device) return e.number;
    }
    // \\.\COM1 to \\.\COM9 are COM1 to COM9, whatever stands behind them
    // (the virtual board too).
    return system >= 1 && system <= 9 ? system : 0;
}
