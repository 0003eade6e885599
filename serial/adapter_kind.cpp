#include "serial/adapter_kind.h"

namespace {

struct Named {
    AdapterKind kind;
    const char* name;
};
constexpr Named kNames[] = {
    {AdapterKind::Native, "native"}, {AdapterKind::Ftdi, "ftdi"},     {AdapterKind::Cp210x, "cp210x"},
    {AdapterKind::Ch340, "ch340"},   {AdapterKind::Pl2303, "pl2303"}, {AdapterKind::Unknown, "unknown"},
};

}  // namespace

const char* AdapterName(AdapterKind kind)
{
    for (const Named& n : kNames)
        if (n.kind == kind) return n.name;
    return "unknown";
}

bool AdapterFromName(const std::string& name, AdapterKind& kind)
{
    for (const Named& n : kNames) {
        if (name == n.name) {
            kind = n.kind;
            return true;
        }
    }
    return false;
}

AdapterKind AdapterFromDriver(const std::string& driver)
{
    if (driver == "ftdi_sio") return AdapterKind::Ftdi;
    if (driver == "cp210x") return AdapterKind::Cp210x;
    if (driver == "ch341") return AdapterKind::Ch340;
    if (driver == "pl2303") return AdapterKind::Pl2303;
    if (driver == "serial8250" || driver == "serial" || driver.rfind("8250", 0) == 0) return AdapterKind::Native;
    return AdapterKind::Unknown;
}

bool AdapterStaleCts(AdapterKind kind) { return kind == AdapterKind::Ch340 || kind == AdapterKind::Pl2303; }
