#include "commands.h"

#include <cstdio>

int PictureCommand(ToolArgs args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "fenwarde-tool picture: expected IN OUT.bmp\n");
        return 2;
    }
    std::fprintf(stderr, "fenwarde-tool picture: not available yet\n");
    return 1;
}
