// The real port on Windows: a communications device \\.\COMn, opened
// exclusively and synchronously, raw 8N1 without flow control. Every
// operation is one kernel32 call; a failure keeps GetLastError() and the
// system's words for it (FaultReason).
#include "serial/system_port.h"

#include "files/win32_text.h"

#include <cerrno>

#include <windows.h>

namespace {

class Win32Port : public PortBackend {
public:
    Win32Port(HANDLE h, std::string device) : h_(h), device_(std::move(device)) {}
    ~Win32Port() override { CloseHandle(h_); }

    PortStatus Configure(long baud) override
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(h_, &dcb)) return Fail("GetCommState");
        const DCB before = dcb;
        const std::string mode = "baud=" + std::to_string(baud) + " parity=N data=8 stop=1";
        if (!BuildCommDCBA(mode.c_str(), &dcb)) return Fail("BuildCommDCBA");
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
        if (!SetCommState(h_, &dcb)) return Fail("SetCommState");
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
    // system's error code (never 0).
    PortStatus Fail(const char* call)
    {
        const DWORD code = GetLastError();
        reason_ = device_ + ": " + call + ": " + SystemErrorText(code);
        return code ? static_cast<PortStatus>(code) : EIO;
    }

    HANDLE h_;
    std::string device_;
    std::string reason_;
};

}  // namespace

std::unique_ptr<PortBackend> OpenSystemPort(const std::string& device, OpenError& error)
{
    // Only communications devices by their device name: "\\.\COM3" (COM1
    // to COM9 are given so; "COM3" alone means the same).
    std::string path = device;
    if (path.rfind("\\\\.\\", 0) != 0) path = "\\\\.\\" + path;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) {
            // Exclusive opens: another program holds the port.
            error = {device + ": in use by another program (" + SystemErrorText(code) + ")", EBUSY};
        } else {
            error = {device + ": " + SystemErrorText(code), ErrnoFromSystemError(code)};
        }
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
    return std::make_unique<Win32Port>(h, device);
}
