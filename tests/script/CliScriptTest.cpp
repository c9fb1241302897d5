// vantrix-cli script apply / select, run as a separate process on real arguments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the command-line program as a child process and checks its exit status, standard output and
// standard error. Cli starts the program and collects all three into a CliRun, using Drain for
// both texts, and the tests compare them with literal expectations. A status of -1 means that no
// pipe could be made or that the child did not exit normally.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads until end of file or an error, then closes the descriptor, so the caller must not use it
// again.
std::string Drain(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// Runs vantrix-cli with the arguments as given (no shell), standard error into a file so neither pipe
// can fill up while the other is read.
CliRun Cli(std::vector<std::string> args)
{
    args.insert(args.begin(), VANTRIX_CLI_PATH);
    int out[2];
    if (::pipe(out) != 0)
        return {};
    char errPath[] = "/tmp/vantrix-cli-err-XXXXXX";
    const int errFd = ::mkstemp(errPath);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(errFd, 2);
        ::close(out[0]);
        // The pointers refer to the strings in args, which must stay unchanged until execv; the
        // list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    CliRun run;
    // Reading comes before waitpid because a child blocked on a full pipe would never exit. End of
    // file arrives only because the parent closed its own write end above.
    run.out = Drain(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 127 here means that execv failed.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::lseek(errFd, 0, SEEK_SET);
    // The child's standard error shares this descriptor's file offset, hence the rewind before
    // reading.
    run.err = Drain(errFd);
    ::unlink(errPath);
    return run;
}

const std::string kBalance = VANTRIX_DEMO_DRIVERS_DIR "/Balance.tbb";

} // namespace

TEST(CliScript, ApplyRunsTheCommandsInOrderAndPrintsEncoded)
{
    const CliRun run = Cli({ "script", "apply", "<SPC><SPC>N<SPC>12.5<CR>", "TrimLeft()", "SkipCharacters(1)",
        "ChangeCharacters(., ,)" });
    // TrimLeft leaves "N 12.5<CR>", SkipCharacters drops the N, and the point then becomes a
    // comma.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, " 12,5<CR>\n");

    // A comma as an argument, to split comma-separated output into cells.
    const CliRun comma = Cli({ "script", "apply", "12.5,g,3<CR>", "ChangeCharacters(<COMMA>, <HT>)" });
    EXPECT_EQ(comma.status, 0) << comma.err;
    EXPECT_EQ(comma.out, "12.5<HT>g<HT>3<CR>\n");

    // Code 0 ends the text, so the b is lost.
    const CliRun none = Cli({ "script", "apply", "a<NUL>b" });
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "a\n");
}

TEST(CliScript, ApplyReportsTheInvalidArgumentError)
{
    // Position 5 lies outside the three characters of "xyz".
    const CliRun run = Cli({ "script", "apply", "xyz", "ChangeCharacter(5, a, b)" });
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("ChangeCharacter"), std::string::npos) << run.err;
}

TEST(CliScript, ApplyOfCommandsThatGrowWithoutBoundIsAScriptError)
{
    // Each command doubles the text: forty of them once took all memory and ended in an abort.
    std::vector<std::string> args { "script", "apply", "ab" };
    // From 2 characters, 19 doublings give 1048576; the 20th is refused.
    args.insert(args.end(), 40, "RemoveCharacters(2147483647, -2147483647)");
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("RemoveCharacters: the output string of 1048576 characters would grow to 2097152"),
        std::string::npos)
        << run.err;
}

TEST(CliScript, SelectShowsIndexAndEndCharacter)
{
    const CliRun weight = Cli({ "script", "select", kBalance, "S" });
    EXPECT_EQ(weight.status, 0) << weight.err;
    EXPECT_EQ(weight.out, "index: 0\ninput string: S<LF>\nend: <LF>\n");

    // A character without an input string is no error: the index is -1 and an end character is
    // still printed.
    const CliRun other = Cli({ "script", "select", kBalance, "<STX>" });
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(other.out, "index: -1\nend: <LF>\n");
}

TEST(CliScript, SelectErrors)
{
    const CliRun missing = Cli({ "script", "select", "/nonexistent/X.tbb", "S" });
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("X.tbb"), std::string::npos) << missing.err;

    // Two characters, code 0 and an empty argument are each refused with status 1, unlike the 2
    // for a missing file.
    for (const char* character : { "SD", "<NUL>", "" }) {
        const CliRun bad = Cli({ "script", "select", kBalance, character });
        EXPECT_EQ(bad.status, 1) << character;
    }
}
