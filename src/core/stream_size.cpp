/*
 * Measures an open stream by seeking to its end and back, leaving its position, and for an istream
 * its state bits, as they were.
 */
#include "core/stream_size.h"

namespace core {

std::int64_t StreamSize(std::istream* stream)
{
    if (!stream || stream->fail()) {
        return -1;
    }
    // A stream that has read to its end has eofbit set, which makes tellg fail: clear it while measuring.
    const std::ios::iostate state = stream->rdstate();
    stream->clear();
    const std::streampos position = stream->tellg();
    std::int64_t size = -1;
    if (position != std::streampos(-1) && stream->seekg(0, std::ios::end)) {
        const std::streampos end = stream->tellg();
        if (end != std::streampos(-1)) {
            size = static_cast<std::int64_t>(end);
        }
    }
    // The seek to the end may fail and set failbit; clearing first lets the seek back work before
    // the saved bits return.
    stream->clear();
    if (position != std::streampos(-1)) {
        stream->seekg(position);
    }
    stream->clear(state);
    return size;
}

std::int64_t StreamSize(std::FILE* file)
{
    if (!file) {
        return -1;
    }
    const long position = std::ftell(file);
    if (position < 0) {
        return -1;
    }
    std::int64_t size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    // A stream left at the wrong place counts as failed, even when its size was found.
    if (std::fseek(file, position, SEEK_SET) != 0) {
        return -1;
    }
    return size;
}

} // namespace core
