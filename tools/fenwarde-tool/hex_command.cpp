/*
 * Converts an Intel HEX firmware file into a flat binary image and prints the image's sum. It
 * checks the file name's extension before reading anything. The loader's result is then tested in
 * a fixed order: the file is too large, the file cannot be read, or parsing failed at a given
 * line. Only when all three pass is the image written, atomically, and the sum printed. A wrong
 * word count exits 2; every other refusal exits 1.
 */
#include "commands.h"

#include "core/file_io.h"
#include "device/firmware_image.h"

#include <cstdio>
#include <filesystem>
#include <string>

int HexCommand(ToolArgs args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "fenwarde-tool hex: expected FILE OUT.bin\n");
        return 2;
    }
    const std::string in(args[0]);
    const std::string out(args[1]);
    // A name without the expected extension is refused before the file is opened.
    if (!device::HasFirmwareFileExtension(in)) {
        std::fprintf(stderr, "fenwarde-tool hex: %s: the name must end in \"hex\" or \"HEX\"\n", in.c_str());
        return 1;
    }
    const device::HexFileLoad load = device::LoadFirmwareFromHexFile(ToolPath(in));
    if (load.tooLarge) {
        std::fprintf(stderr, "fenwarde-tool hex: %s: larger than 4 MiB, more than any firmware file\n", in.c_str());
        return 1;
    }
    if (load.fileProblem) {
        std::fprintf(stderr, "fenwarde-tool hex: %s: cannot read the file\n", in.c_str());
        return 1;
    }
    if (!load.image) {
        const std::string_view why = device::DescribeHexError(load.parse.error);
        // The line number and reason both come from the loader's parse result, so the message
        // points at the first line the parser stopped on.
        std::fprintf(stderr, "fenwarde-tool hex: %s: line %zu: %.*s\n", in.c_str(), load.parse.line,
                     static_cast<int>(why.size()), why.data());
        return 1;
    }
    if (!core::WriteFileAtomic(ToolPath(out), load.image->bytes)) {
        std::fprintf(stderr, "fenwarde-tool hex: %s: cannot write the image\n", out.c_str());
        return 1;
    }
    // The sum is printed as at least four uppercase hex digits and only after the image is on
    // disk, so a printed sum means the write succeeded.
    std::printf("%04X\n", load.image->sum);
    return 0;
}
