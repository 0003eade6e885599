// avr-gdb against the running chip: Debian's avr-gdb in batch mode on blink
// built with -g, served from this test's loop on the virtual clock; the
// server listens on 127.0.0.1 only.
#include "board/gdb_server.h"
#include "board/running_chip.h"
#include "files/run_process.h"
#include "serial_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

// A connect to address:port from here; true when accepted.
bool Connects(const char* address, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address, &at.sin_addr);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    close(fd);
    return ok;
}

// The local addresses listening on port, from the kernel's table ("0100007F" is 127.0.0.1).
std::vector<std::string> ListeningOn(int port)
{
    std::vector<std::string> found;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string slot, local, remote, state;
            words >> slot >> local >> remote >> state;
            const std::size_t colon = local.rfind(':');
            if (state == "0A" && std::stoi(local.substr(colon + 1), nullptr, 16) == port)
                found.push_back(local.substr(0, colon));
        }
    }
    return found;
}

class GdbTest : public SerialTest {
protected:
    // Runs the program and polls the server on the virtual clock until it
    // ends (at most a minute of real time).
    ProcessResult RunBeside(GdbServer& server, const std::string& program, const std::vector<std::string>& args)
    {
        ProcessResult result;
        std::atomic<bool> done{false};
        std::thread run([&] {
            result = RunProcess(program, args, std::filesystem::temp_directory_path().string());
            done = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done && std::chrono::steady_clock::now() < until) {
            server.Poll();
            clock.Advance(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!done) server.Stop();   // gdb waits on a chip that never stops: it ends now
        run.join();
        return result;
    }
};

TEST_F(GdbTest, AvrGdbBreaksAtMainReadsRegistersStepsAndDetaches)
{
    const std::string gcc = FindOnPath("avr-gcc"), objcopy = FindOnPath("avr-objcopy"), gdb = FindOnPath("avr-gdb");
    ASSERT_FALSE(gcc.empty() || objcopy.empty() || gdb.empty()) << "needs gcc-avr, binutils-avr and gdb-avr";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("korva-gdb-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string elf = (dir / "blink.elf").string(), hex = (dir / "blink.hex").string();
    const ProcessResult built = RunProcess(gcc, {"avr-gcc", "-g", "-Os", "-mmcu=attiny13", "-DF_CPU=4800000UL", "-o", elf,
                                                 KORVA_EXAMPLES_DIR "/blink/blink.c"},
                                           dir.string());
    ASSERT_EQ(built.exitCode, 0) << built.output << built.error;
    ASSERT_EQ(RunProcess(objcopy, {"avr-objcopy", "-O", "ihex", "-R", ".eeprom", elf, hex}, dir.string()).exitCode, 0);
    InstallHex(hex.c_str());

    // The chip at its first instruction, paused.
    board->SetResetJumper(ResetJumper::Open);
    SetRts(1);
    std::string why;
    ASSERT_TRUE(board->Step(why)) << why;
    GdbServer server(*board);
    std::string error;
    ASSERT_TRUE(server.Start(0, error)) << error;
    const std::string port = std::to_string(server.Port());
    const ProcessResult gdbRun =
        RunBeside(server, gdb,
                  {"avr-gdb", "-batch", "-nx", elf, "-ex", "target remote :" + port, "-ex", "break main", "-ex",
                   "continue", "-ex", "info registers pc", "-ex", "p $r24", "-ex", "stepi", "-ex",
                   "info registers pc", "-ex", "detach"});
    const std::string& out = gdbRun.output;
    ASSERT_EQ(gdbRun.exitCode, 0) << out << gdbRun.error;
    EXPECT_NE(out.find("Breakpoint 1, main () at"), std::string::npos) << out;
    // The breakpoint's address, PC there, then one instruction further.
    std::smatch bp, pcs;
    ASSERT_TRUE(std::regex_search(out, bp, std::regex("Breakpoint 1 at 0x([0-9a-f]+)"))) << out;
    std::vector<long> pc;
    // "pc  0x11  0x22 <main>": the word address, then the byte address.
    const std::regex pcLine("\npc +0x[0-9a-f]+ +0x([0-9a-f]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), pcLine); it != std::sregex_iterator(); ++it)
        pc.push_back(std::stol((*it)[1].str(), nullptr, 16));
    ASSERT_EQ(pc.size(), 2u) << out;
    EXPECT_EQ(pc[0], std::stol(bp[1].str(), nullptr, 16)) << out;
    EXPECT_EQ(pc[1], pc[0] + 2) << out;   // ldi r24,1: one word
    EXPECT_TRUE(std::regex_search(out, std::regex("\n\\$1 = [0-9]+"))) << out;
    EXPECT_NE(out.find("detached"), std::string::npos) << out;

    // The chip runs on: blink toggles PB0 as before.
    EXPECT_FALSE(board->Speed().Paused());
    const std::size_t before = board->GetTrace().Text(TraceKind::Portb).size();
    Delay(1500);
    board->CatchUp();
    EXPECT_GT(board->GetTrace().Text(TraceKind::Portb).size(), before + 10);
    EXPECT_NE(board->GetTrace().Text(TraceKind::Note).find("avr-gdb detached: the chip runs on"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST_F(GdbTest, ListensOn127001OnlyAndRefusesAPortInUse)
{
    GdbServer server(*board);
    std::string error;
    ASSERT_TRUE(server.Start(0, error)) << error;
    const int port = server.Port();
    EXPECT_EQ(ListeningOn(port), std::vector<std::string>{"0100007F"});
    // Another loopback address reaches a socket bound to all of them, not ours.
    EXPECT_FALSE(Connects("127.0.0.2", port));
    EXPECT_TRUE(Connects("127.0.0.1", port));

    GdbServer second(*board);
    EXPECT_FALSE(second.Start(port, error));
    EXPECT_EQ(error, "port " + std::to_string(port) + " on 127.0.0.1 is in use by another program");
}

// A client speaking the protocol by hand, polling the server between.
class Client {
public:
    Client(GdbServer& server, VirtualClock& clock) : server_(server), clock_(clock)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        fcntl(fd_, F_SETFL, O_NONBLOCK);
        const int one = 1;   // each packet at once, as gdb sends them
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Client() { close(fd_); }
    bool Connected() const { return connected_; }
    // Sends $body#sum; gives the reply's body (acks dropped), "?" when none came.
    std::string Ask(const std::string& body, int pollsAtMost = 5000)
    {
        unsigned sum = 0;
        for (char c : body) sum += static_cast<unsigned char>(c);
        char tail[4];
        std::snprintf(tail, sizeof tail, "#%02x", sum & 0xFF);
        const std::string packet = "$" + body + tail;
        send(fd_, packet.data(), packet.size(), 0);
        std::string in;
        for (int i = 0; i < pollsAtMost; ++i) {
            server_.Poll();
            clock_.Advance(1);
            char buffer[512];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) in.append(buffer, static_cast<std::size_t>(n));
            const std::size_t start = in.find('$'), hash = in.find('#', start == std::string::npos ? 0 : start);
            if (start != std::string::npos && hash != std::string::npos && in.size() >= hash + 3) {
                send(fd_, "+", 1, 0);
                return in.substr(start + 1, hash - start - 1);
            }
        }
        return "?";
    }

private:
    GdbServer& server_;
    VirtualClock& clock_;
    int fd_ = -1;
    bool connected_ = false;
};

TEST_F(GdbTest, AWriteWatchpointStopsAfterTheStoreThatChangedTheByte)
{
    // ldi r16,5; nop; sts 0x0060,r16; rjmp to itself
    const std::uint8_t code[] = {0x05, 0xE0, 0x00, 0x00, 0x00, 0x93, 0x60, 0x00, 0xFF, 0xCF};
    std::copy(std::begin(code), std::end(code), Memory().flash.begin());
    board->SetResetJumper(ResetJumper::Open);
    SetRts(1);
    std::string why, error;
    ASSERT_TRUE(board->Step(why)) << why;   // after the ldi
    GdbServer server(*board);
    ASSERT_TRUE(server.Start(0, error)) << error;
    Client gdb(server, clock);
    ASSERT_TRUE(gdb.Connected());
    const struct {
        const char* ask;
        const char* answer;
    } talk[] = {
        {"qSupported:multiprocess+;swbreak+", "PacketSize=1000"},
        {"?", "S05"},
        {"p22", "02000000"},               // PC after the ldi
        {"p10", "05"},                     // r16
        {"m0,4", "05e00000"},              // flash
        {"Z3,800060,1", ""},               // read watchpoints: not here
        {"Z0,400,2", "E01"},               // beyond the ATtiny13's flash
        {"Z0,zz,2", "E01"},
        {"m800060", "E01"},
        {"m800000,ffffffff", "E01"},
        {"M800060,2:zz00", "E01"},
        {"M800060,2:00", "E01"},           // fewer bytes than said
        {"P22=zz", "E01"},
        {"G00", "E01"},
        {"p99", "E01"},
        {"Z2,800060,1", "OK"},
        {"c", "T05watch:800060;"},
        {"p22", "08000000"},               // right after the sts
        {"m800060,1", "05"},
        {"M800061,1:a5", "OK"},
        {"m800061,2", "a500"},
        {"M0,1:00", "E01"},                // the flash is the tools'
        {"vCont?", ""},
        {"D", "OK"},
    };
    for (const auto& t : talk) EXPECT_EQ(gdb.Ask(t.ask), t.answer) << t.ask;
    server.Poll();
    EXPECT_FALSE(server.Connected());
    EXPECT_FALSE(board->Speed().Paused());   // runs on
}

}  // namespace
