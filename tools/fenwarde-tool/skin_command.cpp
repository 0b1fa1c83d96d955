/*
 * Loads a skin description from its folder and file name and prints one line per element, using
 * the skin loader's own description of each element's layout. When loading fails, the loader's
 * reason is printed and the command exits 1.
 */
#include "commands.h"

#include "skin/skin_loader.h"

#include <cstdio>
#include <filesystem>
#include <string>

int SkinCommand(ToolArgs args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "fenwarde-tool skin: expected FILE.ini\n");
        return 2;
    }
    // The path is made absolute first, so a bare file name still has a folder to load from.
    const std::filesystem::path file = ToolPath(args[0]);
    std::string why;
    const std::optional<skin::SkinFiles> skin =
        skin::LoadSkinFiles(file.parent_path(), file.filename().string(), 0, 0, &why);
    if (!skin) {
        std::fprintf(stderr, "fenwarde-tool skin: %s does not load: %s\n", file.string().c_str(), why.c_str());
        return 1;
    }
    for (const skin::LoadedElement& element : skin->elements) {
        std::printf("%s\n", skin::DescribeElement(element.layout).c_str());
    }
    return 0;
}
