// Linux side of the Windows port test: makes a pseudo-terminal, maps it as
// COM7 and as COM11 (a number above 9, as Windows gives new adapters) in a
// prefix of the test's own (a light copy of the build tree's safe
// prefix: its registry, its COM links, drive C: shared), runs the Windows
// test program there under wine with the modem-lines preload library, and
// answers at the pty's other side (the commands: win32_port_test.cpp).
// Every COM link of the copy is checked before wine starts in it, and the
// build tree's prefix must still pass scripts/wine-prefix check afterwards.
//   com_port_driver ROOT PREFIX TEST.exe PRELOAD.so
#include "modem_lines.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kCom = "COM7";
const char* const kHighCom = "COM11";

// "COM11" -> "com11", the name of its link in dosdevices.
std::string LinkName(const char* com)
{
    std::string name = com;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

int Fail(const std::string& what)
{
    std::fprintf(stderr, "com_port_driver: %s\n", what.c_str());
    return 1;
}

std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The copy's COM links: each leads into the original's no-device folder,
// but COM7 and COM11, which lead to the pty (when mapped). Never to /dev/ttyS*.
bool LinksAreSafe(const fs::path& copy, const fs::path& original, const std::string& pty)
{
    const std::string nodev = (original / "no-device").string() + "/";
    for (const auto& e : fs::directory_iterator(copy / "dosdevices")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("com", 0) != 0 || !e.is_symlink()) continue;
        const std::string target = fs::read_symlink(e.path()).string();
        const bool mapped = (name == LinkName(kCom) || name == LinkName(kHighCom)) && !pty.empty() && target == pty;
        if (target.rfind(nodev, 0) != 0 && !mapped) {
            std::fprintf(stderr, "com_port_driver: %s leads to %s\n", name.c_str(), target.c_str());
            return false;
        }
    }
    return true;
}

// The registry as wine reads it: no COM name sent to /dev/ttyS*, COM7 and
// COM11 to the pty.
bool RegistryIsSafe(const std::string& pty)
{
    const std::string ports = Capture("wine reg query 'HKLM\\Software\\Wine\\Ports' 2>/dev/null");
    if (ports.find("/dev/ttyS") != std::string::npos) return false;
    return ports.find(std::string(kCom) + "    REG_SZ    " + pty) != std::string::npos &&
           ports.find(std::string(kHighCom) + "    REG_SZ    " + pty) != std::string::npos;
}

// Maps com (in the copy's links and its registry) to target.
bool Map(const fs::path& copy, const char* com, const std::string& target)
{
    const fs::path link = copy / "dosdevices" / LinkName(com);
    std::error_code ec;
    fs::remove(link, ec);
    fs::create_symlink(target, link, ec);
    return !ec && Run("wine reg add 'HKLM\\Software\\Wine\\Ports' /v " + std::string(com) + " /d " + Quoted(target) +
                      " /f >/dev/null");
}

// A prefix of the test's own: the original's registry and COM links, its
// drive C: by a link (wine writes nothing there that another test reads).
bool LightCopy(const fs::path& original, const fs::path& copy)
{
    std::error_code ec;
    for (const char* f : {".update-timestamp", "system.reg", "user.reg", "userdef.reg"})
        fs::copy_file(original / f, copy / f, ec);
    if (ec) return false;
    fs::create_directory(copy / "dosdevices", ec);
    fs::create_directory_symlink(original / "drive_c", copy / "dosdevices" / "c:", ec);
    fs::create_directory_symlink("/", copy / "dosdevices" / "z:", ec);
    for (const auto& e : fs::directory_iterator(original / "dosdevices")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("com", 0) == 0 && e.is_symlink())
            fs::create_symlink(fs::read_symlink(e.path()), copy / "dosdevices" / name, ec);
    }
    return !ec;
}

long RateOf(speed_t s)
{
    switch (s) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
    }
}

bool IsRaw8N1(const termios& t)
{
    return (t.c_cflag & CSIZE) == CS8 && !(t.c_cflag & (PARENB | CSTOPB | CRTSCTS)) &&
           !(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) &&
           !(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK)) && !(t.c_oflag & OPOST);
}

// The far side: one command at a time (see win32_port_test.cpp) until the
// program ends. False when it sent something that is no command.
class FarSide {
public:
    FarSide(int master, ModemLines* lines) : master_(master), lines_(lines) {}

    // One byte from the program, waiting at most ms; -1 when none.
    int Next(int ms)
    {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return -1;
        unsigned char b;
        return read(master_, &b, 1) == 1 ? b : -1;
    }
    bool Serve(int command)
    {
        switch (command) {
        case 'T': {
            termios t{};
            tcgetattr(master_, &t);  // a pty's master reports its slave's settings
            const long rate = RateOf(cfgetospeed(&t));
            const unsigned char reply[5] = {static_cast<unsigned char>(IsRaw8N1(t)),
                                            static_cast<unsigned char>(rate), static_cast<unsigned char>(rate >> 8),
                                            static_cast<unsigned char>(rate >> 16), 0};
            return Send(reply, 5);
        }
        case 'E': {
            const int hi = Next(2000), lo = Next(2000);
            if (hi < 0 || lo < 0) return false;
            std::vector<unsigned char> data(static_cast<size_t>(hi * 256 + lo));
            for (auto& b : data) {
                const int c = Next(2000);
                if (c < 0) return false;
                b = static_cast<unsigned char>(c);
            }
            std::vector<unsigned char> back(data.rbegin(), data.rend());
            return Send(back.data(), back.size());
        }
        case 'S': {
            const int n = Next(2000);
            std::vector<unsigned char> data;
            for (int i = 0; i < n; ++i) data.push_back(static_cast<unsigned char>(0xA0 + i));
            return n >= 0 && Send(data.data(), data.size());
        }
        case 'M': {
            const unsigned char bits = static_cast<unsigned char>(
                (__atomic_load_n(&lines_->dtr, __ATOMIC_SEQ_CST) ? 1 : 0) |
                (__atomic_load_n(&lines_->rts, __ATOMIC_SEQ_CST) ? 2 : 0) |
                (__atomic_load_n(&lines_->brk, __ATOMIC_SEQ_CST) ? 4 : 0));
            return Send(&bits, 1);
        }
        case 'C': {
            const int v = Next(2000);
            if (v < 0) return false;
            __atomic_store_n(&lines_->cts, v != 0, __ATOMIC_SEQ_CST);
            const unsigned char ok = 'k';
            return Send(&ok, 1);
        }
        default:
            std::fprintf(stderr, "com_port_driver: 0x%02X is no command\n", command);
            return false;
        }
    }

private:
    bool Send(const unsigned char* data, size_t n)
    {
        return n == 0 || write(master_, data, n) == static_cast<ssize_t>(n);
    }
    int master_;
    ModemLines* lines_;
};

// Runs the program under wine with the preload library; serves until it ends.
int RunProgram(const std::string& exe, const std::string& preload, const std::string& pty,
               const std::string& stateFile, int master, ModemLines* lines)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("LD_PRELOAD", preload.c_str(), 1);
        setenv("KORVA_MODEM_TTY", pty.c_str(), 1);
        setenv("KORVA_MODEM_STATE", stateFile.c_str(), 1);
        setenv("KORVA_PTY_COM", kCom, 1);
        setenv("KORVA_PTY_HIGH_COM", kHighCom, 1);
        close(master);
        execlp("wine", "wine", exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    FarSide far(master, lines);
    bool understood = true;
    int status = 0;
    for (int waited = 0;; ) {
        const int c = far.Next(100);
        if (c >= 0) {
            understood = far.Serve(c) && understood;
            continue;
        }
        if (waitpid(child, &status, WNOHANG) == child) break;
        if ((waited += 100) > 300000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return Fail("the test program did not end within 5 minutes");
        }
    }
    if (!understood) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) return Fail("usage: com_port_driver ROOT PREFIX TEST.exe PRELOAD.so");
    const fs::path root = argv[1];
    const fs::path original = fs::absolute(argv[2]);
    const std::string exe = argv[3];
    const std::string preload = fs::absolute(argv[4]).string();
    const std::string check = Quoted((root / "scripts/wine-prefix").string()) + " check ";
    if (!Run(check + Quoted(original.string()))) return Fail("the build tree's prefix is not safe");

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return Fail("no pseudo-terminal");
    const std::string pty = ptsname(master);
    if (pty.rfind("/dev/pts/", 0) != 0) return Fail("the pty is " + pty);
    // Held open here, so that the pty is never hung up between two opens.
    const int slave = open(pty.c_str(), O_RDWR | O_NOCTTY);

    std::string pattern = (original.parent_path() / "wine-prefix-com-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return Fail("no folder for the test's prefix");
    const fs::path copy = pattern;
    const std::string stateFile = (copy / "modem-lines").string();
    int result = 1;
    {
        const int fd = open(stateFile.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        void* map = MAP_FAILED;
        if (fd >= 0 && ftruncate(fd, sizeof(ModemLines)) == 0)
            map = mmap(nullptr, sizeof(ModemLines), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (fd >= 0) close(fd);
        setenv("WINEPREFIX", copy.c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEARCH", "win64", 1);
        setenv("WINEDLLOVERRIDES", "mountmgr.sys=d", 1);
        // A build with the windows: Qt's and GCC's DLLs, as scripts/wine-run finds them.
        std::ifstream dllPath(original.parent_path() / "wine-dll-path");
        std::string folders;
        if (std::getline(dllPath, folders) && !std::getenv("WINEPATH")) setenv("WINEPATH", folders.c_str(), 1);
        if (map == MAP_FAILED) {
            Fail("no modem-lines file");
        } else if (!LightCopy(original, copy) || !LinksAreSafe(copy, original, "")) {
            Fail("the test's prefix could not be made safely");
        } else if (!Run("wineserver -p") || !Map(copy, kCom, pty) || !Map(copy, kHighCom, pty) ||
                   !LinksAreSafe(copy, original, pty) || !RegistryIsSafe(pty)) {
            Fail("COM7 and COM11 are not mapped to " + pty + " alone in " + copy.string());
        } else {
            std::printf("com_port_driver: COM7 and COM11 are %s in %s\n", pty.c_str(), copy.c_str());
            std::fflush(stdout);
            result = RunProgram(exe, preload, pty, stateFile, master, static_cast<ModemLines*>(map));
            const auto* lines = static_cast<ModemLines*>(map);
            if (result == 0 && lines->calls == 0) result = Fail("the preload library answered nothing");
        }
        // Undone: COM7 and COM11 back to no device, the prefix's server
        // ended, the copy gone.
        for (const char* com : {kCom, kHighCom})
            Run("wine reg add 'HKLM\\Software\\Wine\\Ports' /v " + std::string(com) + " /d " +
                Quoted((original / "no-device" / LinkName(com)).string()) + " /f >/dev/null 2>&1");
        Run("wineserver -k 2>/dev/null");
        std::error_code ec;
        fs::remove_all(copy, ec);
    }
    if (slave >= 0) close(slave);
    close(master);
    if (!Run(check + Quoted(original.string()))) return Fail("the build tree's prefix is no longer safe");
    return result;
}
