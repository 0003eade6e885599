// Which device each of COM1 to COM9 stands for, on Windows: the ports the
// system lists (SetupAPI's device nodes and HKLM\HARDWARE\DEVICEMAP\SERIALCOMM)
// numbered by the rule of com_ports.h, with the friendly names SetupAPI
// has for them. Nothing is opened.
#include "serial/com_ports.h"

#include "files/user_folder.h"
#include "files/win32_text.h"
#include "serial/windows_devices.h"

#include <cctype>
#include <cstdlib>

#include <windows.h>
#include <setupapi.h>
#include <devguid.h>

namespace {

// GUID_DEVINTERFACE_COMPORT (ntddser.h), here to need no GUID library.
constexpr GUID kComPortInterface = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A REG_SZ value of an open key; "" when it has none.
std::string RegistryText(HKEY key, const wchar_t* name)
{
    wchar_t data[256];
    DWORD bytes = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    data[bytes / sizeof(wchar_t)] = L'\0';
    return Utf8FromWide(data);
}

// A REG_DWORD value; -1 when it has none.
int RegistryNumber(HKEY key, const wchar_t* name)
{
    DWORD value = 0;
    DWORD bytes = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD || value > 255)
        return -1;
    return static_cast<int>(value);
}

// A text property of a device node (the first string of a list); "" when none.
std::string DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& info, DWORD property)
{
    wchar_t data[512] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &info, property, &type, reinterpret_cast<BYTE*>(data),
                                           sizeof data - 2 * sizeof(wchar_t), nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ))
        return {};
    data[511] = L'\0';
    return Utf8FromWide(data);  // a list's first string ends at its first NUL
}

std::string InstanceId(HDEVINFO set, SP_DEVINFO_DATA& info)
{
    wchar_t id[512] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &info, id, 511, nullptr)) return {};
    return Utf8FromWide(id);
}

// The present device nodes of a class or interface that carry a COM name.
void AddDeviceNodes(const GUID& guid, DWORD flags, std::vector<WindowsComDevice>& found)
{
    HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | flags);
    if (set == INVALID_HANDLE_VALUE) return;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
        HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) continue;
        WindowsComDevice d;
        d.portName = RegistryText(key, L"PortName");
        d.latencyMs = RegistryNumber(key, L"LatencyTimer");
        RegCloseKey(key);
        if (!ComPortNumber(d.portName) || FindWindowsComDevice(found, d.portName)) continue;
        d.friendlyName = DeviceProperty(set, info, SPDRP_FRIENDLYNAME);
        d.hardwareId = DeviceProperty(set, info, SPDRP_HARDWAREID);
        d.service = DeviceProperty(set, info, SPDRP_SERVICE);
        d.instanceId = InstanceId(set, info);
        found.push_back(std::move(d));
    }
    SetupDiDestroyDeviceInfoList(set);
}

// The COM names in SERIALCOMM that no device node gave.
void AddSerialComm(std::vector<WindowsComDevice>& found)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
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
        WindowsComDevice d;
        d.portName = Utf8FromWide(data);
        if (ComPortNumber(d.portName) && !FindWindowsComDevice(found, d.portName)) found.push_back(std::move(d));
    }
    RegCloseKey(key);
}

}  // namespace

std::vector<WindowsComDevice> ListWindowsComDevices()
{
    std::vector<WindowsComDevice> found;
    AddDeviceNodes(GUID_DEVCLASS_PORTS, 0, found);
    AddDeviceNodes(kComPortInterface, DIGCF_DEVICEINTERFACE, found);
    AddSerialComm(found);
    return found;
}

std::string DescribeDevice(const SerialDevice& device, const std::vector<SerialDevice>&)
{
    return device.product.empty() ? device.name : device.product;  // the friendly name
}

bool VariableNamesDevice(const std::string&, const SerialDevice&, const std::string&) { return false; }

std::string ComMemoryFile()
{
    std::string error;
    return UserFile(UserFolderKind::Config, "com-numbers", error);
}

ComAssignment ListComPorts()
{
    std::array<std::string, 9> overrides;
    std::array<bool, 9> present{};
    for (int n = 1; n <= 9; ++n) {
        const char* value = std::getenv(("KORVANO_COM" + std::to_string(n)).c_str());
        if (!value || !*value) continue;
        overrides[n - 1] = value;
        present[n - 1] = true;  // opening it tells whether it is there
    }
    return AssignWithMemory(ScanFromWindowsDevices(ListWindowsComDevices()), overrides, present, "");
}

bool IsDevicePath(const std::string& name)
{
    return name.rfind("\\\\.\\", 0) == 0 || ComPortNumber(name) > 9;
}

int ComNumberForPath(const ComAssignment& ports, const std::string& path)
{
    if (path.empty()) return 0;
    // "COM12" is the device \\.\COM12, as the Device Manager names it.
    const int system = ComPortNumber(path);
    for (const ComEntry& e : ports.entries) {
        if (e.path.empty() || e.source == ComEntry::Source::Virtual) continue;
        if (system ? ComPortNumber(e.path) == system : Lower(e.path) == Lower(path)) return e.number;
    }
    // \\.\COM1 to \\.\COM9 are COM1 to COM9, whatever stands behind them
    // (the virtual board too).
    return system >= 1 && system <= 9 ? system : 0;
}
