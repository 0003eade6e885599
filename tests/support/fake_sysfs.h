// A fake sysfs and /dev tree in a temporary folder, laid out as Linux lays
// out the real one (class links into sys/devices, device links, USB string
// attributes on the USB device above the interface, 8250 "type" files,
// /dev/serial/by-id links), and put in place of the real one through
// KORVANO_SYSROOT for the object's lifetime. The COM number memory lives in
// the tree too (XDG_CONFIG_HOME). Nodes in dev/ are plain files unless a
// test links one to a pseudo-terminal: nothing real is ever reached.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include <unistd.h>

class FakeSysfs {
public:
    struct Usb {
        std::string product;       // "" = the device gives none
        std::string manufacturer;
        std::string serial;        // "" = none
        std::string byId;          // "" = no link in /dev/serial/by-id
        int busPort = 1;           // where it is plugged: sys/devices/.../usb1/1-<busPort>
    };

    FakeSysfs()
    {
        char pattern[] = "/tmp/korvano-sysfs-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
        root = pattern;
        Keep("KORVANO_SYSROOT", oldRoot_, hadRoot_);
        Keep("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
        setenv("KORVANO_SYSROOT", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        Dir("sys/class/tty");
        Dir("dev");
        File("sys/class/tty/console/active", "tty0\n");
    }
    ~FakeSysfs()
    {
        Restore("KORVANO_SYSROOT", oldRoot_, hadRoot_);
        Restore("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    // A built-in 8250 port; type 0 is a port without a UART.
    void AddBuiltIn(const std::string& name, int type)
    {
        const std::string real = "sys/devices/platform/serial8250/tty/" + name;
        Dir(real);
        File(real + "/type", std::to_string(type) + "\n");
        Link("../../../serial8250", real + "/device");
        Link("../../devices/platform/serial8250/tty/" + name, "sys/class/tty/" + name);
        File("dev/" + name, "");
    }

    // A USB serial adapter, ttyUSB* (usb-serial) or ttyACM* (CDC ACM).
    void AddUsb(const std::string& name, const Usb& usb)
    {
        const std::string device = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(usb.busPort);
        const std::string iface = device + "/1-" + std::to_string(usb.busPort) + ":1.0";
        Dir(iface);
        File(device + "/idVendor", "0403\n");
        if (!usb.product.empty()) File(device + "/product", usb.product + "\n");
        if (!usb.manufacturer.empty()) File(device + "/manufacturer", usb.manufacturer + "\n");
        if (!usb.serial.empty()) File(device + "/serial", usb.serial + "\n");
        std::string real;
        if (name.rfind("ttyACM", 0) == 0) {
            real = iface + "/tty/" + name;
            Dir(real);
            Link("../../../" + Base(iface), real + "/device");
        } else {
            real = iface + "/" + name + "/tty/" + name;
            Dir(real);
            Link("../../../" + name, real + "/device");
        }
        Link("../../" + real.substr(4), "sys/class/tty/" + name);  // relative to sys/class/tty
        File("dev/" + name, "");
        usbDevices_[name] = device;
        if (!usb.byId.empty()) {
            Dir("dev/serial/by-id");
            Link("../../" + name, "dev/serial/by-id/" + usb.byId);
        }
    }

    // A tty without hardware behind it (a virtual console).
    void AddVirtualTty(const std::string& name)
    {
        Dir("sys/devices/virtual/tty/" + name);
        Link("../../devices/virtual/tty/" + name, "sys/class/tty/" + name);
        File("dev/" + name, "");
    }

    void SetConsoles(const std::string& active) { File("sys/class/tty/console/active", active + "\n"); }

    // The adapter is pulled out: its class link, node and by-id link go.
    void Unplug(const std::string& name)
    {
        std::error_code ec;
        std::filesystem::remove(Path("sys/class/tty/" + name), ec);
        std::filesystem::remove(Path("dev/" + name), ec);
        for (std::filesystem::directory_iterator it(Path("dev/serial/by-id"), ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code e;
            if (std::filesystem::read_symlink(it->path(), e).filename() == name)
                std::filesystem::remove(it->path(), e);
        }
        if (const auto it = usbDevices_.find(name); it != usbDevices_.end()) {
            std::filesystem::remove_all(Path(it->second), ec);
            usbDevices_.erase(it);
        }
    }

    // The node in dev/ becomes a link to target (a pseudo-terminal).
    void LinkNode(const std::string& name, const std::string& target)
    {
        std::error_code ec;
        std::filesystem::remove(Path("dev/" + name), ec);
        std::filesystem::create_symlink(target, Path("dev/" + name));
    }

    std::string MemoryFile() const { return root + "/config/korvano/com-numbers"; }
    std::string Path(const std::string& relative) const { return root + "/" + relative; }

    void File(const std::string& relative, const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        std::ofstream(Path(relative), std::ios::binary) << content;
    }

    std::string root;

private:
    static std::string Base(const std::string& path) { return std::filesystem::path(path).filename().string(); }
    void Dir(const std::string& relative) { std::filesystem::create_directories(Path(relative)); }
    void Link(const std::string& target, const std::string& relative)
    {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        std::error_code ec;
        std::filesystem::remove(Path(relative), ec);
        std::filesystem::create_symlink(target, Path(relative));
    }
    static void Keep(const char* name, std::string& value, bool& had)
    {
        const char* v = std::getenv(name);
        had = v != nullptr;
        value = v ? v : "";
    }
    static void Restore(const char* name, const std::string& value, bool had)
    {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }

    std::map<std::string, std::string> usbDevices_;  // tty name -> USB device folder
    std::string oldRoot_, oldConfig_;
    bool hadRoot_ = false, hadConfig_ = false;
};
