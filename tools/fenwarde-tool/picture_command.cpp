/*
 * Decodes a skin picture at the decoder's best JPEG quality and writes it out as a 24-bit BMP.
 * When decoding fails, the decoder's own reason is printed. A wrong word count exits 2, and a read
 * or write failure exits 1.
 */
#include "commands.h"

#include "core/bmp_file.h"
#include "core/picture.h"

#include <cstdio>
#include <filesystem>
#include <string>

int PictureCommand(ToolArgs args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "fenwarde-tool picture: expected IN OUT.bmp\n");
        return 2;
    }
    const std::filesystem::path in(args[0]);
    const std::filesystem::path out(args[1]);
    std::string why;
    const std::optional<core::Bitmap24> picture =
        core::ReadPicture(ToolPath(in.string()), core::JpegPerformance::BestQuality, &why);
    if (!picture) {
        std::fprintf(stderr, "fenwarde-tool picture: %s: %s\n", in.string().c_str(), why.c_str());
        return 1;
    }
    if (!core::WriteBmp24(ToolPath(out.string()), *picture)) {
        std::fprintf(stderr, "fenwarde-tool picture: cannot write %s\n", out.string().c_str());
        return 1;
    }
    return 0;
}
