// Helpers of the editor tests: fake /sys and /dev trees (so that no test lists the machine's own
// devices), a private driver directory, showing a sheet as the active window, mouse work on lists,
// driving a sheet that a function runs modally, and vantrix-cli runs.
#pragma once

#include "editors/CPropSheet.h"
#include "tests/support/GuiTestSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace etest {

namespace fs = std::filesystem;

// A temporary folder with sys/ and dev/ that VANTRIX_SYSFS_ROOT and VANTRIX_DEV_ROOT point at, and a
// driver directory that VANTRIX_DRIVER_DIR points at, for the life of the object.
class FakeMachine {
public:
    FakeMachine()
    {
        char tmpl[] = "/tmp/vantrix-editors-XXXXXX";
        m_root = ::mkdtemp(tmpl);
        fs::create_directories(m_root / "sys" / "class" / "tty");
        fs::create_directories(m_root / "dev");
        fs::create_directories(m_root / "drivers");
        ::setenv("VANTRIX_SYSFS_ROOT", (m_root / "sys").c_str(), 1);
        ::setenv("VANTRIX_DEV_ROOT", (m_root / "dev").c_str(), 1);
        ::setenv("VANTRIX_DRIVER_DIR", (m_root / "drivers").c_str(), 1);
    }
    ~FakeMachine()
    {
        ::unsetenv("VANTRIX_SYSFS_ROOT");
        ::unsetenv("VANTRIX_DEV_ROOT");
        ::unsetenv("VANTRIX_DRIVER_DIR");
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    FakeMachine(const FakeMachine&) = delete;
    FakeMachine& operator=(const FakeMachine&) = delete;

    const fs::path& Root() const { return m_root; }
    fs::path Dev() const { return m_root / "dev"; }
    fs::path Drivers() const { return m_root / "drivers"; }

    // A USB tty whose device has this vendor and serial number.
    void AddUsbTty(const std::string& tty, const std::string& vendor, const std::string& serial)
    {
        const fs::path device = m_root / "sys" / "devices" / ("usb-" + tty);
        const fs::path below = device / "1-1:1.0" / tty / "tty" / tty;
        fs::create_directories(below);
        std::ofstream(device / "idVendor") << vendor << "\n";
        std::ofstream(device / "serial") << serial << "\n";
        fs::create_symlink(below, m_root / "sys" / "class" / "tty" / tty);
        fs::create_directory_symlink(device, below / "device");
        AddDevNode(tty);
    }
    void AddDevNode(const std::string& name) { std::ofstream(Dev() / name).put('\0'); }

private:
    fs::path m_root;
};

inline void ShowActive(QWidget& window)
{
    vtest::GuiApp();
    // The offscreen screen is small; every control gets the room it has on a desktop.
    window.resize(window.sizeHint().expandedTo(QSize(1000, 800)));
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

inline void ClickItem(QListWidget* list, int row)
{
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

inline void DoubleClickItem(QListWidget* list, int row)
{
    list->scrollToItem(list->item(row));
    const QPoint at = list->visualItemRect(list->item(row)).center();
    // A double click is a press, a release and a double-click event, as the window system sends them.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Runs `act` on the property sheet that the code under test shows modally, as soon as it is up.
class ModalSheet {
public:
    explicit ModalSheet(std::function<void(CPropSheet&)> act)
        : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* sheet = qobject_cast<CPropSheet*>(QApplication::activeModalWidget());
            if (!sheet || !sheet->isVisible() || m_done)
                return;
            m_done = true;
            m_timer.stop();
            QApplication::setActiveWindow(sheet);
            m_act(*sheet);
        });
        m_timer.start();
    }
    bool Ran() const { return m_done; }

private:
    std::function<void(CPropSheet&)> m_act;
    QTimer m_timer;
    bool m_done = false;
};

struct ShellResult {
    int status = -1;
    std::string out;
};

inline ShellResult Shell(const std::string& command)
{
    ShellResult run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline std::string Cli()
{
    return VANTRIX_CLI_PATH;
}

inline std::string Dump(const fs::path& driver, const char* kind = nullptr)
{
    return Shell(
        Cli() + " driver dump '" + driver.string() + "'" + (kind ? std::string(" --kind ") + kind : ""))
        .out;
}

// The lines of a that b does not have, and the other way round, as "-line" and "+line".
inline std::vector<std::string> DiffLines(const std::string& a, const std::string& b)
{
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            out.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return out;
    };
    const std::vector<std::string> la = lines(a);
    const std::vector<std::string> lb = lines(b);
    std::vector<std::string> diff;
    for (std::size_t i = 0; i < std::max(la.size(), lb.size()); ++i) {
        const std::string x = i < la.size() ? la[i] : "";
        const std::string y = i < lb.size() ? lb[i] : "";
        if (x != y) {
            diff.push_back("-" + x);
            diff.push_back("+" + y);
        }
    }
    return diff;
}

} // namespace etest

namespace etest {

// One page in a sheet of its own, loaded from a record, shown, and confirmed.
template <class Page> class OnePage {
public:
    template <class... Args>
    explicit OnePage(Args&&... args)
        : m_sheet(QStringLiteral("Test"))
        , m_page(new Page(std::forward<Args>(args)...))
    {
        m_sheet.AddPage(m_page);
    }
    Page& operator*() const { return *m_page; }
    Page* operator->() const { return m_page; }
    CPropSheet& Sheet() { return m_sheet; }
    void Open() { ShowActive(m_sheet); }
    template <class Widget = QWidget> Widget* Find(int id) const
    {
        return m_sheet.findChild<Widget*>(QString::number(id));
    }
    // OK as the user clicks it; true when the sheet closed with OK.
    bool Ok()
    {
        m_sheet.OkButton()->click();
        return !m_sheet.isVisible() && m_sheet.result() == QDialog::Accepted;
    }

private:
    CPropSheet m_sheet;
    Page* m_page;
};

} // namespace etest
