/*
 * Tests StreamSize on both std::istream and std::FILE*. It gives the total length in bytes
 * wherever the stream is positioned, and puts the position back afterwards. It keeps an istream's
 * eof state without adding a failure. It returns -1 for a null stream, a stream already failed, or
 * one that cannot seek, such as a pipe.
 */
#include "core/stream_size.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>

namespace {

TEST(StreamSize, OfAnIstreamLeavesPositionAndStateAlone)
{
    std::istringstream stream("0123456789");
    stream.seekg(3);
    EXPECT_EQ(core::StreamSize(&stream), 10);
    // The position after the call must be the same 3 as before it.
    EXPECT_EQ(stream.tellg(), std::streampos(3));
    EXPECT_EQ(stream.get(), '3');

    std::string rest;
    stream >> rest; // reads to the end: eofbit set
    ASSERT_TRUE(stream.eof());
    // The size can still be found once eofbit is set. The call neither clears eofbit nor sets
    // failbit.
    EXPECT_EQ(core::StreamSize(&stream), 10);
    EXPECT_TRUE(stream.eof());
    EXPECT_FALSE(stream.fail());

    std::istringstream empty("");
    EXPECT_EQ(core::StreamSize(&empty), 0);
}

TEST(StreamSize, NoneOrUnusableStreams)
{
    // The casts choose between the istream and FILE overloads for a null argument.
    EXPECT_EQ(core::StreamSize(static_cast<std::istream*>(nullptr)), -1);
    EXPECT_EQ(core::StreamSize(static_cast<std::FILE*>(nullptr)), -1);

    std::istringstream failed("abc");
    int number = 0;
    failed >> number;
    ASSERT_TRUE(failed.fail());
    EXPECT_EQ(core::StreamSize(&failed), -1);

    // A stream buffer that cannot seek, like a pipe.
    struct NoSeekBuffer : std::streambuf
    {
    } noSeek;
    std::istream pipeLike(&noSeek);
    EXPECT_EQ(core::StreamSize(&pipeLike), -1);
    // Finding that the stream cannot seek must not put it into a failed state.
    EXPECT_TRUE(pipeLike.good());
}

TEST(StreamSize, OfAFile)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(core::StreamSize(file), 0);
    ASSERT_EQ(std::fputs("hello world", file), 1);
    std::fseek(file, 4, SEEK_SET);
    EXPECT_EQ(core::StreamSize(file), 11);
    // The file position stays at 4 after the size query.
    EXPECT_EQ(std::ftell(file), 4);
    std::fclose(file);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::FILE* pipe = ::fdopen(fds[0], "r");
    ASSERT_NE(pipe, nullptr);
    // The read end of a pipe cannot seek, so the answer is -1.
    EXPECT_EQ(core::StreamSize(pipe), -1);
    std::fclose(pipe);
    ::close(fds[1]);
}

} // namespace
