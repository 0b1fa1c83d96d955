/*
 * Writes the udev rule text for the model table with a chosen probe program, and also acts as that
 * probe. udev-rule builds the text and writes it atomically. udev-probe classifies one hidraw node
 * from its sysfs path and prints the vendor property only for a keyboard's vendor interface.
 */
#include "commands.h"

#include "core/file_io.h"
#include "core/folders.h"
#include "device/udev_rule.h"

#include <cstdint>
#include <cstdio>
#include <string>

int UdevRuleCommand(ToolArgs args)
{
    if (args.empty() || args.size() > 2) {
        std::fprintf(stderr, "fenwarde-tool udev-rule: expected OUT.rules [PROBE]\n");
        return 2;
    }
    const std::string out(args[0]);
    // Without a probe named, the rule runs this very copy of the tool.
    const std::string probe =
        args.size() == 2 ? std::string(args[1]) : (core::ProgramFolder() / "fenwarde-tool").string();
    // The probe must be an absolute path, and space, double quote, newline, '%' and '$' are
    // refused. udev would read these characters in a rule's program string, which could split or
    // rewrite the command.
    if (!std::filesystem::path(probe).is_absolute() || probe.find_first_of(" \"\n%$") != std::string::npos) {
        std::fprintf(stderr,
                     "fenwarde-tool udev-rule: the probe must be an absolute path without spaces, quotes, %% or $\n");
        return 2;
    }
    const std::string text = device::UdevRuleText(device::kModelTable, probe);
    // The rule text is written byte for byte, with no conversion.
    const core::Bytes bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (!core::WriteFileAtomic(ToolPath(out), bytes)) {
        std::fprintf(stderr, "fenwarde-tool udev-rule: %s: cannot write the rule\n", out.c_str());
        return 1;
    }
    return 0;
}

int UdevProbeCommand(ToolArgs args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "fenwarde-tool udev-probe: expected SYSFS-PATH of a hidraw node\n");
        return 2;
    }
    switch (device::ProbeHidrawNode(std::filesystem::path(args[0]))) {
    // Only the vendor interface produces output: one "property=1" line on stdout.
    case device::ProbeResult::VendorInterface:
        std::printf("%s=1\n", std::string(device::kVendorProperty).c_str());
        return 0;
    // Any other interface exits 0 with no output, so the node does not get the property.
    case device::ProbeResult::OtherInterface:
        return 0;
    // An unreadable node falls through to the error line and exits 1.
    case device::ProbeResult::Unreadable:
        break;
    }
    std::fprintf(stderr, "fenwarde-tool udev-probe: %s: no readable report descriptor\n", std::string(args[0]).c_str());
    return 1;
}
