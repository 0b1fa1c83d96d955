#include "commands.h"

#include "core/file_io.h"
#include "device/udev_rule.h"

#include <cstdint>
#include <cstdio>
#include <string>

int UdevRuleCommand(ToolArgs args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "fenwarde-tool udev-rule: expected OUT.rules\n");
        return 2;
    }
    const std::string out(args[0]);
    const std::string text = device::UdevRuleText();
    const core::Bytes bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (!core::WriteFileAtomic(ToolPath(out), bytes)) {
        std::fprintf(stderr, "fenwarde-tool udev-rule: %s: cannot write the rule\n", out.c_str());
        return 1;
    }
    return 0;
}
