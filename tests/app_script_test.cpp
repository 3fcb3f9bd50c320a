/*
 * Checks how script text and command-line arguments become data, and how bad input is refused with
 * a readable message. Scripts arrive as strings through parseScript or from a file or pipe through
 * readScript; both fill a list of ScriptLine and, on failure, an error that quotes the offending
 * text. parseCommandLine follows the same pattern with Options. Messages from both sides show
 * control bytes escaped and text cut short, and the tests compare whole strings, so a change of
 * wording has to be made here too. The pipe test needs a second thread, because a FIFO joins a
 * writer and a reader that wait for each other.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/script.h"
#include "platform/messages.h"
#include "temp_folder.h"
#include "scene/up_axis.h"

namespace ostrevan {
namespace {

TEST(Script, ParsesEveryCommandWithCommentsAndBlankLines) {
    std::vector<ScriptLine> lines;
    std::string error;
    ASSERT_TRUE(parseScript("# a comment\n\nkey F12\nkey space 16  # spin models\n"
                            "press 10 40\nmove -5 7\nrelease 10 40\nrpress 1 2\nrrelease 3 4\n"
                            "frames 3\nshot out dir/a b.png\ndialog cancel\ndialog x.3ds\n"
                            "stats\nquit\n",
                            lines, error))
        << error;
    // The comment line and the blank one leave no entry, so indices below count commands only:
    // "frames 3" is entry 7.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0].key, vk::F12);
    EXPECT_EQ(lines[1].key, vk::Space);
    EXPECT_EQ(lines[1].count, 16);
    EXPECT_EQ(lines[2].action, ScriptAction::Press);
    // A negative coordinate is accepted here, while 99999 is refused in BadLinesAreNamed.
    EXPECT_EQ(lines[3].x, -5);
    EXPECT_EQ(lines[7].count, 3);
    // The argument of "shot" runs to the end of the line, so blanks inside a path survive without
    // quotes.
    EXPECT_EQ(lines[8].text, "out dir/a b.png");
    EXPECT_TRUE(lines[9].cancel);
    EXPECT_FALSE(lines[10].cancel);
    EXPECT_EQ(lines[10].text, "x.3ds");
    EXPECT_EQ(lines[12].action, ScriptAction::Quit);
}

// A '#' begins a comment only at the start of a line or after a blank: inside a word it belongs
// to the word, so a file name may hold one.
TEST(Script, AHashInsideAWordIsPartOfIt) {
    std::vector<ScriptLine> lines;
    std::string error;
    ASSERT_TRUE(parseScript("shot a#b.png\nsave x#1.obj\t# the first\n#frames 9\nkey F1 #2\nwait\n", lines, error))
        << error;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "a#b.png");
    EXPECT_EQ(lines[1].text, "x#1.obj");
    // "#2" follows a blank and is dropped as a comment, which leaves the count at its default of
    // 1.
    EXPECT_EQ(lines[2].count, 1);
    EXPECT_EQ(lines[3].action, ScriptAction::Wait);
    // Without the blank, "F1#2" is one word and no key has that name.
    EXPECT_FALSE(parseScript("key F1#2\n", lines, error));
}

// Function keys have consecutive codes, so F12 is 0x70 + 11 = 0x7b. A lower-case letter gives the
// upper-case code, and 0 means the name is unknown.
TEST(Script, KeyNames) {
    EXPECT_EQ(keyCodeForName("F1"), 0x70);
    EXPECT_EQ(keyCodeForName("F12"), 0x7b);
    EXPECT_EQ(keyCodeForName("t"), 'T');
    EXPECT_EQ(keyCodeForName("ADD"), vk::Add);
    EXPECT_EQ(keyCodeForName("SUBTRACT"), vk::Subtract);
    for (const char* bad : {"F0", "F13", "F1x", "AB", "", "1", "ENTER"}) EXPECT_EQ(keyCodeForName(bad), 0) << bad;
}

// The bad line comes after a good one, so the message must count lines rather than always say 1.
// Several entries sit just outside a bound: 407 and 137 fail for "resize", while
// WindowCommandsAndModifiers has 408 and 138 accepted.
TEST(Script, BadLinesAreNamed) {
    for (const char* text : {"jump 1 2", "key", "key F13", "key A 0", "press 1", "press 1 2 3",
                             "move a b", "frames", "frames -1", "shot", "stats now", "press 1 99999",
                             "wheel 1 2", "wheel 1 2 0", "mpress 1", "resize 407 600", "resize 800 137",
                             "resize 40000 600", "key CTRL+", "key CTRL+F13", "status 1"}) {
        std::vector<ScriptLine> lines;
        std::string error;
        EXPECT_FALSE(parseScript(std::string("frames 1\n") + text + "\n", lines, error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_NE(error.find(text), std::string::npos) << error;
    }
}

TEST(Script, WindowCommandsAndModifiers) {
    std::vector<ScriptLine> lines;
    std::string error;
    ASSERT_TRUE(parseScript("wheel 10 40 -3\nmpress 5 6\nmrelease 7 8\nresize 408 138\nkey ctrl+z\n"
                            "key CTRL+SHIFT+Z 2\nkey shift+ctrl+y\nkey H\nstatus\n",
                            lines, error))
        << error;
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].action, ScriptAction::Wheel);
    // A wheel count is signed, unlike the repeat count of "key"; zero is refused for both.
    EXPECT_EQ(lines[0].count, -3);
    EXPECT_EQ(lines[0].y, 40);
    EXPECT_EQ(lines[1].action, ScriptAction::MiddlePress);
    EXPECT_EQ(lines[2].action, ScriptAction::MiddleRelease);
    EXPECT_EQ(lines[3].action, ScriptAction::Resize);
    EXPECT_EQ(lines[3].x, 408);
    EXPECT_EQ(lines[3].y, 138);
    EXPECT_EQ(lines[4].key, 'Z');
    EXPECT_TRUE(lines[4].ctrl);
    EXPECT_FALSE(lines[4].shift);
    // Modifiers may come in either order and in either case.
    EXPECT_TRUE(lines[5].ctrl && lines[5].shift);
    EXPECT_EQ(lines[5].count, 2);
    EXPECT_EQ(lines[6].key, 'Y');
    EXPECT_TRUE(lines[6].ctrl && lines[6].shift);
    // Modifiers belong to their own line: the plain "key H" after two CTRL lines has none.
    EXPECT_FALSE(lines[7].ctrl);
    EXPECT_EQ(lines[8].action, ScriptAction::Status);
}

TEST(Script, ALongBadLineIsShownShortWithControlBytesEscaped) {
    std::vector<ScriptLine> lines;
    std::string error;
    // At about 60,000 bytes the line stays under the length limit, so it fails for its unknown
    // command and not for its size.
    const std::string line = "jump \x1b[2J\x07\\" + std::string(60'000, 'x') + "\r";
    EXPECT_FALSE(parseScript("frames 1\n" + line + "\n", lines, error));
    // The cut counts source bytes, not shown characters: "jump " (5), the escape byte (1), "[2J"
    // (3), the bell (1) and the backslash (1) make 11, and 69 x's fill up the 80. The backslash is
    // escaped as well, so a line that literally contains "\x1b" cannot be mistaken for one holding
    // that byte.
    EXPECT_EQ(error, "script line 2: unknown command: 'jump \\x1b[2J\\x07\\x5c" + std::string(69, 'x') + "...'");
    std::string crlf;
    EXPECT_FALSE(parseScript("jump\r\n", lines, crlf));
    EXPECT_EQ(crlf, "script line 1: unknown command: 'jump'");
    // A line may hold 64 KiB, its line end aside; one byte more makes it bad whatever it says.
    const std::string comment = "#" + std::string(65535, 'c');
    EXPECT_TRUE(parseScript("frames 1\n" + comment + "\r\nstats\n", lines, error)) << error;
    EXPECT_FALSE(parseScript("frames 1\n" + comment + "c\nstats\n", lines, error));
    EXPECT_EQ(error, "script line 2: longer than 65536 bytes: '#" + std::string(79, 'c') + "...'");
}

// Feeds `chunk` into the FIFO at `path`, once or, when `endless`, until the reader goes away.
std::thread feedFifo(const std::string& path, std::string chunk, bool endless) {
    // The thread outlives this call, so the path and the chunk are captured by value.
    return std::thread([path, chunk = std::move(chunk), endless] {
        // Opening a FIFO for writing blocks until someone opens it for reading, so this cannot run
        // on the thread that calls readScript.
        const int fd = open(path.c_str(), O_WRONLY);
        if (fd < 0) return;
        do {
            if (write(fd, chunk.data(), chunk.size()) < 0) break;
        } while (endless);
        // Closing gives the reader its end of file; without it the read of the short script would
        // keep waiting.
        close(fd);
    });
}

// Reading stops at the bounds: /dev/zero is one over-long line and a pipe that never ends is
// refused once past the script size, while a pipe holding a short script reads like a file.
TEST(Script, EndlessInputsStopAtTheBoundsAndPipesStillRead) {
    std::vector<ScriptLine> lines;
    std::string error;
    EXPECT_FALSE(readScript("/dev/zero", lines, error));
    std::string zeros;
    // Each zero byte is shown as four characters, so the 80 bytes kept take 320 in the message.
    for (int i = 0; i < 80; ++i) zeros += "\\x00";
    EXPECT_EQ(error, "script line 1: longer than 65536 bytes: '" + zeros + "...'");

    const TempFolder folder;
    const std::string fifo = (folder.path / "script").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // By default SIGPIPE would end the whole test process. The old handler comes back only after
    // the join, when the writer can no longer raise it.
    const auto previousHandler = std::signal(SIGPIPE, SIG_IGN);  // the endless writer ends on EPIPE
    std::string frames;
    // These lines are valid, so only the total size can cause the refusal. One chunk is 9,000
    // bytes, and the 467th passes 4,194,304.
    for (int i = 0; i < 1000; ++i) frames += "frames 0\n";
    std::thread endless = feedFifo(fifo, frames, true);
    lines.clear();
    EXPECT_FALSE(readScript(fifo, lines, error));
    // This returns only if readScript closed its end after refusing; otherwise the writer would
    // block on a full pipe forever.
    endless.join();
    EXPECT_EQ(error, "the script '" + fifo + "' is longer than 4194304 bytes");
    std::signal(SIGPIPE, previousHandler);

    std::thread once = feedFifo(fifo, "frames 2\nstats\n", false);
    // Cleared so that the count of two below can come only from this read.
    lines.clear();
    EXPECT_TRUE(readScript(fifo, lines, error)) << error;
    once.join();
    EXPECT_EQ(lines.size(), 2u);

    EXPECT_FALSE(readScript("/no such folder/\x1b[2J", lines, error));
    EXPECT_EQ(error, "cannot read the script '/no such folder/\\x1b[2J'");
}

TEST(CommandLine, OptionsAndErrors) {
    Options options;
    std::string error;
    // "-h" sets a flag and parsing goes on, so the options and the object file after it are still
    // recorded.
    ASSERT_TRUE(parseCommandLine({"--screen", "1365x768", "--threads", "7", "--scale", "3", "--headless", "--script",
                                  "-", "-h", "--up", "+z", "--import-memory", "512", "a.3ds"},
                                 options, error));
    EXPECT_EQ(*options.threads, 7);
    EXPECT_EQ(*options.scale, 3);
    EXPECT_TRUE(options.help);
    EXPECT_EQ(*options.up, kUpPlusZ);
    EXPECT_EQ(*options.importMemory, 512);
    EXPECT_EQ(*options.screenWidth, 1365);
    EXPECT_EQ(*options.screenHeight, 768);
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.scriptPath, "-");
    EXPECT_EQ(options.objectPath, "a.3ds");
    Options limits;
    // A repeated option replaces the earlier value, yet each one must be valid, so a single call
    // tries both ends of a range.
    ASSERT_TRUE(parseCommandLine({"--threads", "1", "--threads", "64", "--screen", "409x109", "--screen", "32767x32737"},
                                 limits, error))
        << error;
    EXPECT_EQ(*limits.threads, 64);
    // Covers missing values, malformed numbers, values out of range and unknown options.
    // "--background none" is refused here, while the thumbnail run in the SDL loading tests passes
    // it together with --output.
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--screen"}, {"--screen", "12x"}, {"--screen", "x12"}, {"--screen", "0x10"},
             {"--screen", "10x10x"}, {"--frobnicate"}, {"a.3ds", "b.3ds"}, {"--script"},
             {"--threads"}, {"--threads", "0"}, {"--threads", "65"}, {"--threads", "2x"}, {"--threads", "-1"},
             {"--screen", "100x100"}, {"--screen", "407x600"}, {"--screen", "800x107"}, {"--screen", "99999x99999"},
             {"--screen", "32768x600"}, {"--screen", "800x32738"}, {"--scale", "0"}, {"--scale", "5"}, {"--scale"},
             {"-x"}, {"--background", "none", "a.3ds"}, {"--up"}, {"--up", "Z"}, {"--up", "+W"},
             {"--import-memory", "0"}, {"--import-memory", "1048577"}, {"--import-memory", "64M"}}) {
        Options o;
        std::string e;
        EXPECT_FALSE(parseCommandLine(bad, o, e)) << bad[0];
        EXPECT_FALSE(e.empty());
    }
}

// Arguments come back in messages escaped and cut, as script lines do.
TEST(CommandLine, ErrorsShowArgumentsEscapedAndShort) {
    const std::string longName = std::string(1'000'000, 'b');
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"--frob\x1b]0;owned\x07"}, "unknown option '--frob\\x1b]0;owned\\x07'"},
        {{"--screen", "12x\r34"}, "bad screen size '12x\\x0d34' (expected WxH, e.g. 1280x1024)"},
        {{"--threads", "7\n"}, "bad thread count '7\\x0a' (expected 1 to 64)"},
        {{"--scale", "8"}, "bad scale '8' (expected 1 to 4)"},
        {{"a.3ds", longName}, "more than one object file: '" + std::string(80, 'b') + "...'"},
    };
    for (const auto& c : cases) {
        Options options;
        std::string error;
        EXPECT_FALSE(parseCommandLine(c.arguments, options, error));
        // Comparing the full text shows that only control bytes change: "]0;owned" stays readable
        // between its two escapes, and the million-byte name is cut to 80 bytes and dots.
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace ostrevan
