// The COM ports Windows lists, fed as device records: the numbers they get
// (COM1 to COM9 their own, COM10 and above free ones, remembered by the
// device instance ID), what the menu shows, and the adapter's kind from the
// node's hardware ID and service, with an FTDI adapter's latency note.
#include "frame/cli_messages.h"
#include "frame/com_entries.h"
#include "serial/com_ports.h"
#include "serial/usb_latency.h"
#include "serial/windows_devices.h"

#include <gtest/gtest.h>

namespace {

// The fields go by position: port name, friendly name, instance ID, hardware ID, service and,
// where given, the latency in ms.
const WindowsComDevice kUart{"COM1", "Kommunikationsanschluss (COM1)", "ACPI\\PNP0501\\0", "ACPI\\PNP0501",
                             "Serial"};
const WindowsComDevice kCh340{"COM11", "USB-SERIAL CH340 (COM11)", "USB\\VID_1A86&PID_7523\\5&2F0B1C3&0&2",
                              "USB\\VID_1A86&PID_7523&REV_0254", "CH341SER_A64"};
// The hardware ID has COMPORT& ahead of the vendor's digits, unlike the USB\VID_ form of the other
// adapters. The 16 is the latency the note test expects to read back.
const WindowsComDevice kFtdi{"COM12", "USB Serial Port (COM12)", "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000",
                             "FTDIBUS\\COMPORT&VID_0403&PID_6001", "FTSER2K", 16};
const WindowsComDevice kCdc{"COM3", "Serielles USB-Gerät (COM3)", "USB\\VID_2341&PID_0043\\75735",
                            "USB\\VID_2341&PID_0043&REV_0001", "usbser"};

// The assignment for the records, no variable set.
ComAssignment Assign(const std::vector<WindowsComDevice>& records, const std::vector<ComMemory>& memory = {},
                     const std::array<std::string, 9>& variables = {})
{
    // A local std::array of bool starts with indeterminate values, so the fill has to come before
    // the call reads it.
    std::array<bool, 9> present;
    present.fill(true);
    return AssignComNumbers(ScanFromWindowsDevices(records), variables, present, memory, "");
}

// Ends every line with a newline, the last one too, so that one comparison covers the whole
// listing, order and empty numbers included.
std::string Menu(const ComAssignment& a)
{
    std::string text;
    for (const std::string& line : PortsListing(a)) text += line + "\n";
    return text;
}

TEST(WindowsComNumbers, ComTenAndAboveGetFreeNumbersAndShowTheirFriendlyNames)
{
    // The records are out of order on purpose. COM1 and COM3 keep their numbers, which leaves 2
    // and 4 as the lowest free ones: COM11 gets 2 and COM12 gets 4, although COM12 is listed
    // first.
    const ComAssignment a = Assign({kFtdi, kCh340, kCdc, kUart});
    // The bytes E2 80 93 are an en dash in UTF-8. The space after them ends the last hex escape,
    // which would otherwise swallow any hex digit that follows.
    EXPECT_EQ(Menu(a),
              "COM1  COM1 \xE2\x80\x93 Kommunikationsanschluss (COM1)\n"
              "COM2  COM11 \xE2\x80\x93 USB-SERIAL CH340 (COM11)\n"
              "COM3  COM3 \xE2\x80\x93 Serielles USB-Gerät (COM3)\n"
              "COM4  COM12 \xE2\x80\x93 USB Serial Port (COM12)\n"
              "COM5  (kein Gerät)\nCOM6  (kein Gerät)\nCOM7  (kein Gerät)\nCOM8  (kein Gerät)\n"
              "COM9  (kein Gerät)\n");
    EXPECT_EQ(a.entries[1].path, "\\\\.\\COM11");
    EXPECT_EQ(a.entries[0].source, ComEntry::Source::BuiltIn);
    EXPECT_EQ(a.entries[2].source, ComEntry::Source::BuiltIn);  // COM3 is COM3, whatever is behind it
    EXPECT_EQ(a.entries[1].source, ComEntry::Source::Adapter);
    // Only the renumbered ones are remembered, by their instance IDs.
    ASSERT_EQ(a.memory.size(), 2u);
    // The memory follows the numbers given, 2 before 4, and not the order of the records.
    EXPECT_EQ(a.memory[0].key, kCh340.instanceId);
    EXPECT_EQ(a.memory[1].key, kFtdi.instanceId);
}

// Each case feeds a memory from an earlier run and checks both the CH340's number and whether the
// memory counts as changed, which it does as soon as an adapter is added or moved.
TEST(WindowsComNumbers, TheRememberedNumberHoldsUnlessTheSystemsOwnPortHasIt)
{
    struct Case {
        const char* what;
        std::vector<WindowsComDevice> records;
        std::vector<ComMemory> memory;
        int ch340;            // the CH340's menu number
        bool memoryChanged;
    };
    const std::string id = kCh340.instanceId;
    // In the second case the CH340 keeps 6 though the FTDI comes first, and only the FTDI's new
    // entry changes the memory. In the third, COM3 owns 3, so the CH340 moves to the lowest free
    // number, 1. In the fourth, 1 stays reserved for the absent adapter and the CH340 gets 2.
    const Case cases[] = {
        {"remembered, alone", {kCh340}, {{6, id}}, 6, false},
        {"remembered, the FTDI new", {kFtdi, kCh340}, {{6, id}}, 6, true},
        {"its number now Windows' COM3", {kCdc, kCh340}, {{3, id}}, 1, true},
        {"its number held for an adapter not here", {kCh340}, {{1, "USB\\VID_0403\\gone"}}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ComAssignment a = Assign(c.records, c.memory);
        // No entry has the number 0, so a CH340 missing from the menu fails the check below.
        int at = 0;
        for (const ComEntry& e : a.entries)
            if (e.device == "COM11") at = e.number;
        EXPECT_EQ(at, c.ch340);
        EXPECT_EQ(a.memoryChanged, c.memoryChanged);
    }
}

TEST(WindowsComNumbers, AVariableNamingAPortTakesItAndAPortWithoutNodeIsRememberedByItsName)
{
    std::array<std::string, 9> variables;
    // Lower case and the device path prefix must still match the record's COM11.
    variables[4] = "\\\\.\\com11";  // KORVANO_COM5
    WindowsComDevice bare;
    bare.portName = "COM15";       // listed in SERIALCOMM only
    // The CH340 is listed twice, yet may take only one number: the 5 from the variable.
    const ComAssignment a = Assign({kCh340, bare, kCh340}, {}, variables);
    EXPECT_EQ(a.entries[4].source, ComEntry::Source::Variable);
    EXPECT_EQ(a.entries[4].description, "USB-SERIAL CH340 (COM11)");
    EXPECT_EQ(a.entries[4].path, "\\\\.\\COM11");
    // With 5 taken by the variable, the bare port gets the lowest free number, 1. It has no
    // friendly name, so a general text stands in as its description.
    EXPECT_EQ(a.entries[0].device, "COM15");
    EXPECT_EQ(a.entries[0].description, "serielle Schnittstelle");
    for (int n = 2; n <= 9; ++n) {
        if (n == 5) continue;
        EXPECT_EQ(a.entries[n - 1].source, ComEntry::Source::None) << n;  // the CH340 once
    }
    // The port placed by the variable is not remembered. The bare one has no instance ID, so its
    // key is built from the port name.
    ASSERT_EQ(a.memory.size(), 1u);
    EXPECT_EQ(a.memory[0].key, "port:COM15");
}

TEST(WindowsComNumbers, ComNamesAsTheUserTypesThem)
{
    const std::pair<const char*, int> rows[] = {
        {"COM11", 11}, {"com3", 3},   {"\\\\.\\COM255", 255}, {"COM256", 0}, {"COM0", 0},
        {"COM01", 0},  {"COM1x", 0},  {"COM", 0},             {"LPT1", 0},   {"\\\\.\\", 0},
    };
    for (const auto& [name, n] : rows) EXPECT_EQ(ComPortNumber(name), n) << name;
}

TEST(WindowsAdapterKind, FromTheNodesVendorAndService)
{
    // Port name and instance ID stay fixed and filled in, so that only the hardware ID and the
    // service decide the kind.
    const auto node = [](const char* hardwareId, const char* service) {
        WindowsComDevice d;
        d.portName = "COM4";
        d.instanceId = "X\\1";
        d.hardwareId = hardwareId;
        d.service = service;
        return d;
    };
    // The two 1A86 rows show the order of the rules: with the service usbser the kind is Cdc
    // despite the vendor, while with an empty service the vendor alone gives Ch340.
    const struct {
        WindowsComDevice device;
        AdapterKind kind;
    } rows[] = {
        {kUart, AdapterKind::Native},
        {kCh340, AdapterKind::Ch340},
        {kFtdi, AdapterKind::Ftdi},
        {kCdc, AdapterKind::Cdc},
        {node("USB\\VID_067B&PID_2303&REV_0300", "Ser2pl"), AdapterKind::Pl2303},
        {node("USB\\Vid_10c4&Pid_ea60&Rev_0100", "silabser"), AdapterKind::Cp210x},
        // A WCH chip on Windows' own CDC driver behaves as CDC.
        {node("USB\\VID_1A86&PID_55D4&REV_0443", "usbser"), AdapterKind::Cdc},
        {node("USB\\VID_1A86&PID_7523", ""), AdapterKind::Ch340},
        // A USB device on the Serial service is no UART of the PC.
        {node("USB\\VID_9999&PID_0001", "Serial"), AdapterKind::Unknown},
        {node("PCI\\VEN_1415&DEV_9501", "Serial"), AdapterKind::Native},  // a UART card
        {node("USB\\VID_040", "FTSER2K"), AdapterKind::Unknown},  // the vendor's digits cut short
        {node("", ""), AdapterKind::Unknown},
        {WindowsComDevice{"COM7", "", "", "", "Serial"}, AdapterKind::Unknown},  // no device node: wine's ports
    };
    for (const auto& r : rows)
        EXPECT_EQ(AdapterFromWindowsDevice(r.device), r.kind) << r.device.hardwareId << " " << r.device.service;
}

TEST(WindowsAdapterKind, TheSlowFtdiNoteSaysWhereTheTimerIsSetInBothLanguages)
{
    // Only an FTDI adapter above 1 ms is told about.
    WindowsComDevice fast = kFtdi;
    // 1 ms is the limit itself and must stay quiet.
    fast.latencyMs = 1;
    WindowsComDevice unread = kFtdi;
    // A latency of -1 means that none could be read, which must not pass for a slow timer.
    unread.latencyMs = -1;
    WindowsComDevice ch340 = kCh340;
    // The same 16 ms as the FTDI record, so only the adapter's kind can keep this one quiet.
    ch340.latencyMs = 16;
    for (const WindowsComDevice& quiet : {fast, unread, ch340}) EXPECT_EQ(WindowsPortNote(quiet), "");

    const std::string note = WindowsPortNote(kFtdi);
    // The same note string is rendered twice by its pieces, with false for English and true for
    // German. Port name and milliseconds must come through in both.
    EXPECT_EQ(MsgPieces(note, kLatencyNotePieces, false),
              "the FTDI adapter COM12 delivers received bytes only every 16 ms: uploads and the terminal are "
              "slower. Set it to 1 ms: Device Manager \u2192 Ports \u2192 Properties \u2192 Port Settings \u2192 "
              "Advanced \u2192 Latency Timer (msec) = 1");
    EXPECT_EQ(MsgPieces(note, kLatencyNotePieces, true),
              "der FTDI-Adapter COM12 liefert empfangene Bytes nur alle 16 ms: Uploads und das Terminal sind "
              "langsamer. Stellen Sie 1 ms ein: Ger\u00e4temanager \u2192 Anschl\u00fcsse \u2192 Eigenschaften "
              "\u2192 Anschlusseinstellungen \u2192 Erweitert \u2192 Wartezeit (ms) = 1");
}

}  // namespace
