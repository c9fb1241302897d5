// A folder on a file system that is really full, for tests of writes that fail for want of room: a
// tmpfs of 256 KiB that a child process mounts in a mount namespace of its own (`unshare --user
// --map-root-user --mount`, from util-linux, which root and, on Debian, every user may run), reached
// from the test through that child's /proc/PID/root. Nothing is mounted anywhere else and no root is
// needed; when the test ends the child ends and the file system is gone.
//
// Fill() takes the last free byte (files written before it stay as they are), so writes there fail with
// ENOSPC exactly as on a full disk, while creating an empty file still works.
//
// MakeReadOnly() remounts it read-only instead: files written before stay readable, and every write there
// fails with EROFS, for root too (whom a folder's mode does not stop).
//
// TmpDirSetting points TMPDIR at such a folder (or anywhere) for as long as it exists.
//
// Errors: Ok() is false, with Why(), where user namespaces are not allowed (some containers); tests skip
// then.
#pragma once

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace vtest {

class FullFileSystem {
public:
    FullFileSystem()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantrix-full-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            m_strWhy = "no folder to mount on";
            return;
        }
        m_strMountPoint = pattern;
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            m_strWhy = "no pipes";
            return;
        }
        // The shell stays until its standard input closes, which this process does when it ends.
        // Each line it reads remounts the file system read-only.
        std::vector<std::string> args { "unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
            "mount -t tmpfs -o size=256k vantrix-full \"$0\" && echo ready && "
            "while read -r _; do mount -o remount,ro \"$0\" && echo ro; done",
            m_strMountPoint };
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_adddup2(&actions, output[1], 2);
        const int rc = ::posix_spawnp(&m_pid, "unshare", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        m_hInput = input[1];
        if (rc != 0) {
            m_pid = -1;
            m_strWhy = "unshare cannot be started";
            ::close(output[0]);
            return;
        }
        m_hOutput = output[0];
        const std::string said = ReadUntil("ready\n");
        if (said.find("ready\n") == std::string::npos) {
            m_strWhy = "no tmpfs in a user namespace here: " + said;
            return;
        }
        m_strPath = "/proc/" + std::to_string(m_pid) + "/root" + m_strMountPoint;
    }

    ~FullFileSystem()
    {
        if (m_hInput >= 0)
            ::close(m_hInput);
        if (m_hOutput >= 0)
            ::close(m_hOutput);
        if (m_pid > 0) {
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        }
        if (!m_strMountPoint.empty())
            ::rmdir(m_strMountPoint.c_str());
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool Ok() const { return !m_strPath.empty(); }
    const std::string& Why() const { return m_strWhy; }
    // The folder, as this process (and its children) reach it.
    const std::string& Path() const { return m_strPath; }

    // Writes a file until the file system refuses more; true when it ended with ENOSPC.
    bool Fill() const
    {
        const int fd
            = ::open((m_strPath + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::vector<char> block(4096, 'x');
        int error = 0;
        for (;;) {
            if (::write(fd, block.data(), block.size()) < 0) {
                error = errno;
                break;
            }
        }
        // Partial blocks: the last bytes too.
        while (::write(fd, block.data(), 1) == 1) { }
        ::close(fd);
        return error == ENOSPC;
    }

    // Remounts the file system read-only; true once it is.
    bool MakeReadOnly()
    {
        if (!Ok() || ::write(m_hInput, "ro\n", 3) != 3)
            return false;
        return ReadUntil("ro\n").find("ro\n") != std::string::npos;
    }

private:
    // What the child says until `word` (or ten seconds without a word).
    std::string ReadUntil(const std::string& word)
    {
        std::string said;
        char buffer[256];
        pollfd fd { m_hOutput, POLLIN, 0 };
        while (said.find(word) == std::string::npos && ::poll(&fd, 1, 10000) > 0) {
            const ssize_t n = ::read(m_hOutput, buffer, sizeof buffer);
            if (n <= 0)
                break;
            said.append(buffer, static_cast<std::size_t>(n));
        }
        return said;
    }

    std::string m_strMountPoint;
    std::string m_strPath;
    std::string m_strWhy;
    pid_t m_pid = -1;
    int m_hInput = -1;
    int m_hOutput = -1;
};

// TMPDIR set to `value` (or removed, for nullopt) while it exists.
class TmpDirSetting {
public:
    explicit TmpDirSetting(const std::optional<std::string>& value)
    {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        if (value)
            ::setenv("TMPDIR", value->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    ~TmpDirSetting()
    {
        if (m_old)
            ::setenv("TMPDIR", m_old->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TmpDirSetting(const TmpDirSetting&) = delete;
    TmpDirSetting& operator=(const TmpDirSetting&) = delete;

private:
    std::optional<std::string> m_old;
};

} // namespace vtest
