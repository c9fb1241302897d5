// A configured engine on a pty with the window side played by the test: a recording notification target,
// status bar, serial-number source and echo, and a pump that handles the posts as the window would.
#pragma once

#include "comm/CComm.h"
#include "comm/EchoSink.h"
#include "comm/SerialNumberSource.h"
#include "comm/TransmitStatus.h"
#include "records/CCommParameter.h"
#include "tests/support/PortParameter.h"
#include "tests/support/PtyPair.h"
#include "tests/support/RecordingTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace vtest {

// Every call the engine makes on the status bar, as text lines ("message Sending file x", "progress 50").
class RecordingStatus : public ITransmitStatus {
public:
    void ShowMessage(const CString& text) override { m_calls.push_back("message " + text); }
    void ShowProgress() override { m_calls.push_back("show"); }
    void SetProgress(int percent) override
    {
        m_calls.push_back("progress " + std::to_string(percent));
        m_percents.push_back(percent);
    }
    void ShowElapsed(const CString& elapsed) override { m_elapsed.push_back(elapsed); }
    void HideProgress() override { m_calls.push_back("hide"); }
    void ReportUnwritten(std::uint64_t unwritten, std::uint64_t total, std::uint64_t dropped) override
    {
        m_unwritten += unwritten;
        m_reports.push_back({ unwritten, total, dropped });
    }

    struct Report {
        std::uint64_t unwritten, total, dropped;
    };
    std::vector<std::string> m_calls;
    std::vector<int> m_percents;
    std::vector<std::string> m_elapsed;
    std::vector<Report> m_reports;
    std::uint64_t m_unwritten = 0;
};

class FixedSerialNumber : public ISerialNumberSource {
public:
    std::optional<std::uint32_t> AskSerialNumber() override
    {
        ++m_nAsked;
        return m_answer;
    }
    std::optional<std::uint32_t> m_answer;
    int m_nAsked = 0;
};

class RecordingEcho : public IEchoSink {
public:
    void Echo(const CString& text) override { m_text += text; }
    CString m_text;
};

// A directory of its own under TMPDIR, removed with its files.
class TempDir {
public:
    TempDir()
    {
        std::string pattern
            = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/vtxXXXXXX");
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir()
    {
        for (const auto& f : m_files)
            ::unlink(f.c_str());
        ::rmdir(m_path.c_str());
    }
    std::string Write(const std::string& name, const std::string& content)
    {
        std::string path = m_path + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        m_files.push_back(path);
        return path;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

// Bytes 0..255 over and over, so a lost or reordered byte shows.
inline std::string Pattern(std::size_t size)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

class TransmitFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.Ok()) << m_pty.Error();
        ASSERT_TRUE(m_comm.Create(&m_target));
        m_comm.SetTransmitStatus(&m_status);
        m_comm.SetSerialNumberSource(&m_serial);
        m_comm.SetEchoSink(&m_echo);
        ASSERT_TRUE(m_comm.Configure(Parameter(0))) << m_comm.LastErrorText();
    }

    CCommParameter Parameter(int flowControl) { return PortParameter(m_pty.SlavePath(), flowControl); }

    // Handles posts as the window does until the end of transmission was handled (true) or the timeout
    // elapsed (false). Received bytes are read and the handshake set; progress goes to OnSendProgress.
    bool PumpUntilEnd(std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            auto post = m_target.Next(left);
            if (!post)
                return false;
            if (post->message == kComMessage) {
                m_received += m_comm.ReadAvailable();
                m_comm.m_hHandshake.Set();
            } else if (post->message == kSendProgress) {
                m_progress.push_back(post->wParam);
                m_totals.push_back(post->lParam);
                m_comm.OnSendProgress(post->wParam, post->lParam);
            } else if (post->message == kEndOfTransmission) {
                EXPECT_EQ(post->wParam, 0u);
                EXPECT_EQ(post->lParam, 0);
                ++m_nEnds;
                m_comm.OnEndOfTransmission();
                return true;
            }
        }
    }

    PtyPair m_pty;
    RecordingTarget m_target;
    RecordingStatus m_status;
    FixedSerialNumber m_serial;
    RecordingEcho m_echo;
    TempDir m_dir;
    std::vector<std::uintptr_t> m_progress;
    std::vector<std::intptr_t> m_totals;
    std::string m_received;
    int m_nEnds = 0;
    CComm m_comm; // last: destroyed first, while everything it was given still exists
};

} // namespace vtest
