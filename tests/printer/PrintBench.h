// A print bench for tests: a private cupsd with the raw queue Epson-LX-300 (the default unless told
// otherwise), whose device is the test's own network printer, and the queues Office and EPSON-FX-890
// printing to a second listener.
#pragma once

#include "tests/printer/CupsServer.h"
#include "tests/printer/PrinterListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vtest {

inline constexpr int kJobCanceled = 7; // IPP job states
inline constexpr int kJobCompleted = 9;

struct PrintBench {
    PrinterListener epson;
    PrinterListener other;
    CupsServer cups;

    enum class Queue { Ready, Rejecting, Stopped };

    explicit PrintBench(const std::string& defaultQueue = "Epson-LX-300", Queue epsonQueue = Queue::Ready)
    {
        cups.AddQueue(
            "Epson-LX-300", epson.DeviceUri(), epsonQueue != Queue::Rejecting, epsonQueue == Queue::Stopped);
        cups.AddQueue("Office", other.DeviceUri());
        cups.AddQueue("EPSON-FX-890", other.DeviceUri());
        cups.SetDefault(defaultQueue);
    }
    // Fails the test, with cupsd's own words, when the scheduler does not come up.
    bool Start()
    {
        EXPECT_NE(epson.Port(), 0) << epson.Error();
        bool started = cups.Start();
        EXPECT_TRUE(started) << "the private cupsd did not start: " << cups.Error();
        return epson.Port() != 0 && started;
    }
    // What the Epson printer got in its one connection.
    std::string Printed(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::vector<std::string> printouts = epson.Printouts(1, timeout);
        EXPECT_EQ(printouts.size(), 1u);
        return printouts.empty() ? std::string() : printouts.front();
    }
    // The Epson printer's printouts once it has got `count` of them, one per job.
    std::vector<std::string> Printouts(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        std::vector<std::string> printouts = epson.Printouts(count, timeout);
        EXPECT_EQ(printouts.size(), count);
        return printouts;
    }
};

} // namespace vtest
