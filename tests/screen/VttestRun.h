// vttest on a real pseudo-terminal with a terminal screen as its terminal: what vttest writes is fed to
// the screen, the screen's answers go back to it, and a test types as the user would. A screen is taken
// once vttest waits for input with nothing left unread, so what is compared never depends on timing.
#pragma once

#include "screen/CTerminalScreen.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

namespace vtest {

class VttestRun : public ITerminalScreenListener {
public:
    VttestRun()
        : screen(this, 24, 80)
    {
        screen.SetEmulation(Emulation::Vt100);
        screen.SetScrollBackLimit(0);
        winsize size {};
        size.ws_row = 24;
        size.ws_col = 80;
        m_pid = forkpty(&m_master, nullptr, nullptr, &size);
        if (m_pid == 0) {
            setenv("TERM", "vt100", 1);
            execlp("vttest", "vttest", "24x80.132", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~VttestRun() override
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            close(m_master);
    }
    VttestRun(const VttestRun&) = delete;
    VttestRun& operator=(const VttestRun&) = delete;

    bool Started() const { return m_pid > 0 && m_master >= 0; }

    // Types text (menu choices, Return as the screen encodes it) and waits until vttest asks again.
    bool Type(const std::string& text)
    {
        Send(text);
        return WaitForInput();
    }
    bool Return() { return Type(screen.KeyBytes(CTerminalScreen::Key::Enter)); }

    // Feeds what vttest writes until it waits in a read with nothing unread; false after 20 s.
    bool WaitForInput()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p { m_master, POLLIN, 0 };
            if (poll(&p, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t n = read(m_master, buffer, sizeof buffer);
                if (n <= 0)
                    return false;
                screen.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
                continue;
            }
            // Still nothing after a last look while vttest waits: the screen is complete. Where the system
            // does not tell what a process waits in, a longer quiet stands for it.
            const int waits = WaitsInRead();
            if (waits != 0 && poll(&p, 1, waits > 0 ? 30 : 500) == 0)
                return true;
        }
        return false;
    }

    // The screen as text: one line per row, blanks at the end left out, double-size rows marked.
    std::string Text() const
    {
        std::string out;
        for (int r = 0; r < screen.Rows(); ++r) {
            switch (screen.RowSize(r)) {
            case CTerminalScreen::LineSize::DoubleWidth:
                out += "#6 ";
                break;
            case CTerminalScreen::LineSize::DoubleTop:
                out += "#3 ";
                break;
            case CTerminalScreen::LineSize::DoubleBottom:
                out += "#4 ";
                break;
            default:
                out += "   ";
                break;
            }
            out += screen.LineText(r) + "\n";
        }
        return out;
    }

    void OnScreenChanged() override { }
    void OnScreenAnswer(const std::string& bytes) override { Send(bytes); }
    void OnScreenBell() override { }

    CTerminalScreen screen;

private:
    void Send(const std::string& bytes)
    {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = write(m_master, bytes.data() + at, bytes.size() - at);
            if (n <= 0)
                return;
            at += static_cast<std::size_t>(n);
        }
    }
    // 1: vttest is blocked in a read, poll or select (x86-64 system call numbers); 0: it is not; -1: the
    // system does not say.
    int WaitsInRead() const
    {
        std::ifstream file("/proc/" + std::to_string(m_pid) + "/syscall");
        std::string call;
        if (!(file >> call))
            return -1;
        return call == "0" || call == "7" || call == "23" || call == "270" || call == "271" ? 1 : 0;
    }

    pid_t m_pid = -1;
    int m_master = -1;
};

} // namespace vtest
