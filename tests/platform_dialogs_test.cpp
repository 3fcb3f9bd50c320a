/*
 * These tests run the file choosers without a desktop: small shell scripts named zenity and
 * kdialog take the place of the real programs. FakePath points PATH at a temporary folder,
 * addChooser puts a script there, runChooser launches what it finds, and argumentsOf reads back
 * what the script was given. PATH belongs to the whole process, so a FakePath must exist before
 * the call and outlive the checks that read its folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs.h"

namespace ostrevan {
namespace {

// A fresh folder that stands in for PATH while a test runs; PATH is restored and the folder
// removed afterwards.
class FakePath {
public:
    FakePath() {
        std::string pattern = testing::TempDir() + "ostrevan-path-XXXXXX";
        // mkdtemp replaces the X's inside the string itself, so pattern holds the real folder name
        // once it succeeds. After a failure folder_ is empty.
        folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
        const char* old = std::getenv("PATH");
        hadPath_ = old != nullptr;
        // Copied at once, because the setenv below may invalidate the pointer getenv returned.
        if (hadPath_) oldPath_ = old;
        setenv("PATH", folder_.c_str(), 1);
    }
    ~FakePath() {
        // hadPath_ tells an unset PATH from an empty one, which oldPath_ alone could not.
        if (hadPath_) setenv("PATH", oldPath_.c_str(), 1);
        else unsetenv("PATH");
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    const std::string& folder() const { return folder_; }

    // A chooser that records its arguments, one a line, in `name`.args, then runs `tail`.
    void addChooser(const std::string& name, const std::string& tail) const {
        // The script is started through an absolute /bin/sh because PATH holds nothing but this
        // folder. Its redirection truncates the .args file, so a second run replaces the first
        // run's arguments.
        const std::string path = folder_ + "/" + name;
        std::ofstream script(path);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << folder_
               << "/" << name << ".args'\n"
               << tail << "\n";
        // Closing flushes the script and ends the write access; Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        chmod(path.c_str(), 0755);
    }

    // Empty when the chooser never ran, since the file is then missing. An argument containing a
    // newline comes back as two entries.
    std::vector<std::string> argumentsOf(const std::string& name) const {
        std::ifstream file(folder_ + "/" + name + ".args");
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }

private:
    std::string folder_, oldPath_;
    bool hadPath_ = false;
};

// The quotes, apostrophe and double space would be altered if the title passed through a shell
// unquoted.
const std::string kTitle = "Pick \"one\" it's  here";
const std::vector<FileFilter> kFilters{{"3ds objects (*.3ds)", {"*.3ds"}},
                                       {"All files (*.*)", {"*.*", "*"}}};

TEST(PlatformDialogs, QueuedAnswersComeFrontFirst) {
    DialogAnswers answers;
    answers.queued = {std::string("first.3ds"), std::nullopt, std::string("third.asc")};
    using Answer = std::optional<std::optional<std::string>>;
    EXPECT_EQ(takeQueuedAnswer(answers), Answer(std::string("first.3ds")));
    // The outer optional says whether an answer was queued, the inner one whether a file was
    // picked: a queued cancel is a filled outer with an empty inner, unlike the exhausted queue
    // below.
    EXPECT_EQ(takeQueuedAnswer(answers), Answer(std::optional<std::string>()));
    EXPECT_EQ(takeQueuedAnswer(answers), Answer(std::string("third.asc")));
    EXPECT_EQ(takeQueuedAnswer(answers), std::nullopt);
}

TEST(PlatformDialogs, ZenityGetsAnArgumentVectorAndItsAnswerComesBack) {
    FakePath path;
    path.addChooser("zenity", "printf '%s\\n' '/tmp/a folder/it'\\''s \"x\".3ds'");
    path.addChooser("kdialog", "echo /wrong/chooser");
    EXPECT_EQ(runChooser({kTitle, kFilters, "", false}).path, std::optional<std::string>("/tmp/a folder/it's \"x\".3ds"));
    // Letters in a pattern become bracket pairs to match either case, so *.3ds turns into
    // *.3[dD][sS]; digits, dots and stars stay.
    const std::vector<std::string> expected{"--file-selection",
                                            "--title",
                                            kTitle,
                                            "--file-filter",
                                            "3ds objects (*.3ds) | *.3[dD][sS]",
                                            "--file-filter",
                                            "All files (*.*) | *.* *"};
    EXPECT_EQ(path.argumentsOf("zenity"), expected);
    EXPECT_TRUE(path.argumentsOf("kdialog").empty());
}

TEST(PlatformDialogs, KdialogIsTheFallbackWithItsFilterSyntax) {
    FakePath path;
    path.addChooser("kdialog", "echo /objects/teapot.asc");
    EXPECT_EQ(runChooser({kTitle, kFilters, "", false}).path, std::optional<std::string>("/objects/teapot.asc"));
    const std::vector<std::string> expected{
        "--title", kTitle, "--getopenfilename", ".", "*.3[dD][sS]|3ds objects (*.3ds)",
        "*.* *|All files (*.*)"};  // one argument holding two lines
    EXPECT_EQ(path.argumentsOf("kdialog"), expected);
}

TEST(PlatformDialogs, ChoosersStartInTheFolderGivenAndSaveChoosersAskBeforeReplacing) {
    const std::vector<FileFilter> filters{{"All 3D objects", {"*.obj", "*.3ds"}}};
    {
        FakePath path;
        path.addChooser("zenity", "echo /objects/new.obj");
        EXPECT_EQ(runChooser({"Save", filters, "/objects", true}).path, std::optional<std::string>("/objects/new.obj"));
        const std::vector<std::string> expected{"--file-selection", "--save", "--confirm-overwrite",
                                                "--title", "Save", "--filename=/objects/",
                                                "--file-filter", "All 3D objects | *.[oO][bB][jJ] *.3[dD][sS]"};
        EXPECT_EQ(path.argumentsOf("zenity"), expected);
        EXPECT_EQ(runChooser({"", filters, "/objects/", false}).path, std::optional<std::string>("/objects/new.obj"));
        // Without a title or --save, the folder is the second argument. Its trailing slash is not
        // doubled, while "/objects" above gained one.
        EXPECT_EQ(path.argumentsOf("zenity")[1], "--filename=/objects/");
    }
    FakePath path;
    path.addChooser("kdialog", "echo /objects/new.obj");
    EXPECT_EQ(runChooser({"Save", filters, "/objects", true}).path, std::optional<std::string>("/objects/new.obj"));
    const std::vector<std::string> expected{"--title", "Save", "--getsavefilename", "/objects",
                                            "*.[oO][bB][jJ] *.3[dD][sS]|All 3D objects"};
    EXPECT_EQ(path.argumentsOf("kdialog"), expected);
}

TEST(PlatformDialogs, ChooserFailureOrEmptyAnswerIsACancel) {
    // In order: a path printed but a failing exit status, success with no output, success with a
    // bare newline, and death by signal after printing a path.
    const char* tails[] = {
        "echo /picked/but/cancelled.3ds; exit 1",
        "exit 0",
        "echo",
        "echo /killed.3ds; kill -9 $$",
    };
    for (const char* tail : tails) {
        FakePath path;
        path.addChooser("zenity", tail);
        EXPECT_EQ(runChooser({"", kFilters, "", false}).path, std::nullopt) << tail;
        // An empty title leaves the chooser's own.
        const std::vector<std::string> arguments = path.argumentsOf("zenity");
        // Recorded arguments prove the script ran, so the empty result is not that of a missing
        // chooser.
        ASSERT_FALSE(arguments.empty()) << tail;
        EXPECT_EQ(arguments[1], "--file-filter") << tail;
    }
}

TEST(PlatformDialogs, WithoutAChooserTheUserIsToldToUseTheCommandLine) {
    FakePath path;
    const ChooserAnswer answer = runChooser({kTitle, kFilters, "", false});
    EXPECT_EQ(answer.path, std::nullopt);
    EXPECT_NE(answer.problem.find("command line"), std::string::npos) << answer.problem;
}

// A chooser still open when its caller gives up is killed at once: the call returns cancelled,
// and the chooser's process is gone.
TEST(PlatformDialogs, ACancelledChooserEndsWithItsProcess) {
    FakePath path;
    // The rename makes pid appear only once its content is complete. exec keeps the shell's
    // process id, so the recorded id is that of the sleeping process.
    path.addChooser("zenity", "echo $$ > '" + path.folder() + "/pid.new' && /bin/mv '" + path.folder() +
                                  "/pid.new' '" + path.folder() + "/pid'; exec /bin/sleep 60");
    std::atomic<bool> cancel{false}, returned{false};
    std::thread stopper([&] {
        while (!returned && !std::filesystem::exists(path.folder() + "/pid")) std::this_thread::yield();
        cancel = true;
    });
    EXPECT_EQ(runChooser({kTitle, kFilters, "", false}, &cancel).path, std::nullopt);
    // Set before the join: if the call returned without the script writing pid, the stopper would
    // otherwise loop for ever.
    returned = true;
    stopper.join();
    std::ifstream pidFile(path.folder() + "/pid");
    pid_t pid = 0;
    pidFile >> pid;
    // A pid of 0 would make the kill below address the test's own process group.
    ASSERT_GT(pid, 0);
    // Signal 0 only checks for existence. An unreaped child still counts as existing, so this
    // needs the chooser both killed and waited for.
    EXPECT_NE(kill(pid, 0), 0) << "the chooser still runs";
}

}  // namespace
}  // namespace ostrevan
