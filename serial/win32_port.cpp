// The real port on Windows: a communications device \\.\COMn, opened
// exclusively and synchronously, raw 8N1 without flow control. Every
// operation is one kernel32 call; a failure keeps GetLastError() and the
// system's words for it (FaultReason). What is behind the port comes from
// its device node (windows_devices.h).
#include "serial/system_port.h"

#include "files/win32_text.h"
#include "serial/windows_devices.h"

#include <cerrno>

#include <windows.h>

namespace {

class Win32Port : public PortBackend {
public:
    Win32Port(HANDLE h, std::string device, AdapterKind kind, std::string note)
        : h_(h), device_(std::move(device)), kind_(kind), note_(std::move(note))
    {
    }
    ~Win32Port() override { CloseHandle(h_); }

    AdapterKind Adapter() const override { return kind_; }
    std::string OpenNote() const override { return note_; }

    PortStatus Configure(long baud) override
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(h_, &dcb)) return Fail("GetCommState");
        const DCB before = dcb;
        const std::string mode = "baud=" + std::to_string(baud) + " parity=N data=8 stop=1";
        if (!BuildCommDCBA(mode.c_str(), &dcb)) return Refused(Fail("BuildCommDCBA"));
        // Binary, no parity check, no flow control, DTR and RTS by hand.
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fTXContinueOnXoff = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        dcb.fAbortOnError = FALSE;
        if (!SetCommState(h_, &dcb)) return Refused(Fail("SetCommState"));
        // Some drivers (and wine) report success for a rate they did not
        // apply: the rate is read back, and a different one is refused. The
        // line goes back to the settings it had (wine leaves it at another
        // rate than either).
        DCB check{};
        check.DCBlength = sizeof check;
        if (!GetCommState(h_, &check)) return Fail("GetCommState");
        if (static_cast<long>(check.BaudRate) != baud) {
            DCB restore = before;
            SetCommState(h_, &restore);
            reason_ = "SetCommState: " + std::to_string(baud) + " Baud nicht übernommen (die Schnittstelle meldet " +
                      std::to_string(check.BaudRate) + ")";
            return EINVAL;
        }
        return 0;
    }

    void SetTimeouts(int readMs, int writeMs) override
    {
        // The unit's form: a one-byte read waits readMs at most, a write writeMs.
        COMMTIMEOUTS t{};
        t.ReadIntervalTimeout = 1;
        t.ReadTotalTimeoutMultiplier = 1;
        t.ReadTotalTimeoutConstant = static_cast<DWORD>(readMs > 1 ? readMs - 1 : 0);
        t.WriteTotalTimeoutMultiplier = 10;
        t.WriteTotalTimeoutConstant = static_cast<DWORD>(writeMs > 10 ? writeMs - 10 : 0);
        if (!SetCommTimeouts(h_, &t)) static_cast<void>(Fail("SetCommTimeouts"));
    }

    PortStatus Write(std::uint8_t value) override
    {
        DWORD written = 0;
        if (!WriteFile(h_, &value, 1, &written, nullptr)) return Fail("WriteFile");
        if (written != 1) {
            reason_ = "WriteFile: Byte nicht innerhalb der Schreibzeit übergeben";
            return ETIMEDOUT;
        }
        return 0;
    }

    PortStatus Read(int& byte) override
    {
        byte = -1;
        std::uint8_t b = 0;
        DWORD got = 0;
        if (!ReadFile(h_, &b, 1, &got, nullptr)) return Fail("ReadFile");
        if (got == 1) byte = b;
        return 0;
    }

    PortStatus Purge() override
    {
        const PortStatus tx = PurgeComm(h_, PURGE_TXCLEAR) ? 0 : Fail("PurgeComm");
        const PortStatus rx = PurgeComm(h_, PURGE_RXCLEAR) ? 0 : Fail("PurgeComm");
        return tx ? tx : rx;
    }

    PortStatus InQueue(int& count) override
    {
        count = 0;
        DWORD errors = 0;
        COMSTAT stat{};
        if (!ClearCommError(h_, &errors, &stat)) return Fail("ClearCommError");
        count = static_cast<int>(stat.cbInQue);
        return 0;
    }

    PortStatus SetDtr(bool on) override { return Escape(on ? SETDTR : CLRDTR, on ? "SETDTR" : "CLRDTR"); }
    PortStatus SetRts(bool on) override { return Escape(on ? SETRTS : CLRRTS, on ? "SETRTS" : "CLRRTS"); }
    PortStatus SetBreak(bool on) override
    {
        return Escape(on ? SETBREAK : CLRBREAK, on ? "SETBREAK" : "CLRBREAK");
    }

    PortStatus GetCts(bool& on) override
    {
        on = false;
        DWORD status = 0;
        if (!GetCommModemStatus(h_, &status)) return Fail("GetCommModemStatus");
        on = (status & MS_CTS_ON) != 0;
        return 0;
    }

    std::string FaultReason() const override { return reason_; }

private:
    PortStatus Escape(DWORD code, const char* name)
    {
        return EscapeCommFunction(h_, code) ? 0 : Fail((std::string("EscapeCommFunction(") + name + ")").c_str());
    }

    // The call that failed and the system's words; the status is the
    // system's error code, never 0 and never EINVAL's number, which the line
    // unit reads as a refused rate: ERROR_BAD_COMMAND (22, what a USB driver
    // answers for a device gone) and a failure without a code pass on as
    // ERROR_GEN_FAILURE, the words keep the system's own number.
    PortStatus Fail(const char* call)
    {
        const DWORD code = GetLastError();
        reason_ = device_ + ": " + call + ": " + SystemErrorText(code);
        if (code == 0 || static_cast<PortStatus>(code) == EINVAL) return ERROR_GEN_FAILURE;
        return static_cast<PortStatus>(code);
    }
    // A driver refuses settings (the rate) with ERROR_INVALID_PARAMETER.
    static PortStatus Refused(PortStatus status) { return status == ERROR_INVALID_PARAMETER ? EINVAL : status; }

    HANDLE h_;
    std::string device_;
    AdapterKind kind_;
    std::string note_;
    std::string reason_;
};

}  // namespace

std::unique_ptr<PortBackend> OpenSystemPort(const std::string& device, OpenError& error)
{
    // Only communications devices by their device name: "\\.\COM3" (COM1
    // to COM9 are given so; "COM3" alone means the same).
    std::string path = device;
    if (path.rfind("\\\\.\\", 0) != 0) path = "\\\\.\\" + path;
    HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // The system's code and words are kept: port_problem.h tells what
        // they mean (refused access: another program holds the port).
        error = {device + ": " + SystemErrorText(code), static_cast<int>(code)};
        return nullptr;
    }
    if (GetFileType(h) != FILE_TYPE_CHAR) {
        CloseHandle(h);
        error = {device + ": not a serial device", 0};
        return nullptr;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb)) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        error = {device + ": not a serial device (GetCommState: " + SystemErrorText(code) + ")", 0};
        return nullptr;
    }
    // The kind from the port's device node; a port without one (wine's,
    // a driver that makes no node) is of no known kind, never the PC's UART.
    const std::vector<WindowsComDevice> devices = ListWindowsComDevices();
    const WindowsComDevice* node = FindWindowsComDevice(devices, path);
    const AdapterKind kind = node ? AdapterFromWindowsDevice(*node) : AdapterKind::Unknown;
    return std::make_unique<Win32Port>(h, device, kind, node ? WindowsPortNote(*node) : std::string());
}
