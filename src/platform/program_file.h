#pragma once

#include <string>
#include <string_view>

namespace platform {

// The one form in which a linked program and a process's program are compared: an absolute path with every
// symbolic link followed and "." and ".." taken out. A part that is not there as spelled is looked for in its
// folder without regard to letter case (a Windows program's path is spelled in any case; the file on disk has
// one), when exactly one entry there matches; what is still not found is kept as spelled. A relative path is
// only made lexically normal: nothing says what it is relative to.
std::string ProgramFile(std::string_view path);

} // namespace platform
