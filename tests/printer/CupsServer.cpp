// The private scheduler: configuration files, cupsd as a child process, and job queries over IPP.
#include "tests/printer/CupsServer.h"

#include "tests/support/Slowdown.h"

#include <cups/cups.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vtest {

namespace {

// Gives the parent folder for temporary folders. An empty TMPDIR counts as unset, since otherwise
// the names built from it would begin at the root folder.
std::string TempBase()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// libcups reads HOME and CUPS_SERVERROOT once per thread, so the client side is isolated once for the
// whole process: an empty folder stands for both, and no LPDEST or PRINTER comes from outside.
void IsolateClient()
{
    // The initializer of a static local runs once, even when several threads arrive together, so
    // later servers in the same process reuse the same client folder.
    static const std::string dir = [] {
        std::string pattern = TempBase() + "/vantrix-cups-client-XXXXXX";
        std::string made = mkdtemp(pattern.data()) ? pattern : TempBase();
        setenv("HOME", made.c_str(), 1);
        setenv("CUPS_SERVERROOT", made.c_str(), 1);
        unsetenv("LPDEST");
        unsetenv("PRINTER");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(std::getenv("CUPS_SERVERROOT"), ec);
        });
        return made;
    }();
    (void)dir;
}

// Looks through PATH first, then in two sbin folders that an ordinary user's PATH often lacks. An
// empty result means not found, and Start turns it into an error.
std::string FindCupsd()
{
    if (const char* path = std::getenv("PATH")) {
        std::stringstream dirs(path);
        // An empty PATH entry is skipped, because it would turn into "/cupsd" at the root.
        for (std::string dir; std::getline(dirs, dir, ':');)
            if (!dir.empty() && access((dir + "/cupsd").c_str(), X_OK) == 0)
                return dir + "/cupsd";
    }
    for (const char* candidate : { "/usr/sbin/cupsd", "/usr/local/sbin/cupsd" })
        if (access(candidate, X_OK) == 0)
            return candidate;
    return {};
}

// Tests only whether a connection can be made and sends no request. The kernel completes
// connections to a listening socket, so a frozen scheduler can still pass.
bool Answers(const std::string& socketPath)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // The struct is zeroed and at most size - 1 bytes are copied, so the path stays terminated.
    // Start has already turned down paths that would be cut here.
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

// A file that cannot be opened gives an empty string, so logs can be read before cupsd has created
// them.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps the end of a log, where the reason for a failure usually stands: of 2000 bytes, the last
// 1500 from offset 500 on.
std::string Tail(const std::string& text, std::size_t count = 1500)
{
    return text.size() <= count ? text : text.substr(text.size() - count);
}

} // namespace

// Failure is not thrown: m_dir stays empty, m_error says why, and Start then returns false. The
// client settings are isolated first, before libcups can read them.
CupsServer::CupsServer()
{
    IsolateClient();
    std::string pattern = TempBase() + "/vantrix-cupsd-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        m_error = "cannot make a folder for cupsd: " + std::string(std::strerror(errno));
        return;
    }
    m_dir = pattern;
    // A root scheduler runs its backends as the user lp, which must reach the spool below this folder.
    chmod(m_dir.c_str(), 0755);
    m_socket = m_dir + "/cups.sock";
}

// The scheduler is stopped before its folder goes, so it does not write there during the removal.
// The error_code form keeps a failed removal from throwing out of the destructor.
CupsServer::~CupsServer()
{
    Stop();
    if (!m_dir.empty()) {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
}

// Only records the queue; WriteConfiguration later puts the opening and closing tags around these
// lines.
void CupsServer::AddQueue(const std::string& name, const std::string& deviceUri, bool accepting, bool stopped)
{
    m_queues.push_back({ name,
        "DeviceURI " + deviceUri + "\nState " + (stopped ? "Stopped" : "Idle") + "\nAccepting "
            + (accepting ? "Yes" : "No") });
}

void CupsServer::WriteConfiguration()
{
    for (const char* sub : { "spool", "cache", "state", "tmp", "log" })
        fs::create_directories(m_dir + "/" + sub);
    // Each temporary stream closes at the end of its statement, and printers closes on return, so
    // the files are complete before cupsd is launched.
    std::ofstream(m_dir + "/cupsd.conf") << "Listen " << m_socket << "\n"
                                         << "LogLevel debug\n"
                                            "Browsing No\n"
                                            "BrowseLocalProtocols none\n"
                                            "WebInterface No\n"
                                            "DefaultAuthType None\n"
                                         << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                            "    Allow all\n  </Limit>\n</Policy>\n";
    std::ofstream(m_dir + "/cups-files.conf") << "ServerRoot " << m_dir << "\n"
                                              << "RequestRoot " << m_dir << "/spool\n"
                                              << "CacheDir " << m_dir << "/cache\n"
                                              << "StateDir " << m_dir << "/state\n"
                                              << "TempDir " << m_dir << "/tmp\n"
                                              << "Printcap " << m_dir << "/printcap\n"
                                              << "ErrorLog " << m_dir << "/log/error_log\n"
                                              << "AccessLog " << m_dir << "/log/access_log\n"
                                              << "PageLog " << m_dir << "/log/page_log\n";
    std::ofstream printers(m_dir + "/printers.conf");
    for (const auto& [name, body] : m_queues) {
        // The default is chosen by exact name. An empty or unknown m_default leaves every queue an
        // ordinary Printer, so there is no default.
        const char* tag = name == m_default ? "DefaultPrinter" : "Printer";
        printers << "<" << tag << " " << name << ">\n" << body << "\n</" << tag << ">\n";
    }
}

bool CupsServer::Start()
{
    if (m_dir.empty())
        return false;
    // The comparison is >= because the terminating zero needs a byte too: with the 108 bytes of
    // Linux, 107 characters is the longest path that passes.
    if (m_socket.size() >= sizeof(sockaddr_un::sun_path)) {
        m_error = "the cupsd socket path is too long: " + m_socket;
        return false;
    }
    std::string cupsd = FindCupsd();
    if (cupsd.empty()) {
        m_error = "cupsd not found (Debian package cups-daemon; scripts/setup installs it)";
        return false;
    }
    // A restart must not rewrite the files, or printers.conf would lose what the scheduler has
    // saved there since.
    if (!m_configured)
        WriteConfiguration();
    m_configured = true;

    std::string conf = m_dir + "/cupsd.conf";
    std::string files = m_dir + "/cups-files.conf";
    std::string output = m_dir + "/log/cupsd.out";
    // The pointers refer to the local strings above, which live until execv. The list is built
    // before the fork, leaving the child little to do.
    std::vector<char*> argv = { cupsd.data(), const_cast<char*>("-f"), const_cast<char*>("-c"), conf.data(),
        const_cast<char*>("-s"), files.data(), nullptr };
    // Appending keeps the output of earlier starts. The close-on-exec flag does not pass to the
    // dup2 copies, so cupsd keeps only its standard streams.
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // The scheduler must not outlive a test that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id reveals that case.
        if (getppid() != parent)
            _exit(127);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        // Ends without running exit handlers, since the one registered by IsolateClient would
        // delete the client folder the parent still uses. Shows up below as raw status 32512,
        // which is 127 * 256.
        _exit(127);
    }
    if (out >= 0)
        close(out);
    if (pid < 0) {
        m_error = "cannot start cupsd: " + std::string(std::strerror(errno));
        return false;
    }
    m_pid = pid;

    auto deadline = std::chrono::steady_clock::now() + 20s * kSlowdown;
    while (!Answers(m_socket)) {
        int status = 0;
        // With WNOHANG the result is 0 while the child runs. Once its id comes back it has been
        // reaped, so m_pid is cleared to keep Stop from signalling a number that may be reused.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_error = "cupsd exited at start (status " + std::to_string(status) + "):\n"
                + Tail(ReadFile(output)) + Tail(ReadFile(m_dir + "/log/error_log"));
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // Stopping first leaves no child behind and lets the log excerpt include the shutdown
            // messages.
            Stop();
            m_error
                = "cupsd did not answer on " + m_socket + ":\n" + Tail(ReadFile(m_dir + "/log/error_log"));
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    // The variable reaches child processes and threads that set up libcups later; cupsSetServer
    // covers the calling thread. Neither is undone by Stop, so clients then meet a dead socket
    // instead of another scheduler.
    setenv("CUPS_SERVER", m_socket.c_str(), 1);
    cupsSetServer(m_socket.c_str());
    return true;
}

// Does nothing without a child, so the destructor may call it after a test has. The folder stays,
// and a later Start resumes from its spool and state.
void CupsServer::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    kill(m_pid, SIGCONT); // a frozen scheduler must see the SIGTERM
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + 10s * kSlowdown;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // SIGKILL cannot be caught or ignored, so the blocking wait that follows comes to an
            // end.
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    m_pid = -1;
}

// While frozen, the socket stays open, so clients wait for an answer instead of being refused.
void CupsServer::Freeze(bool frozen)
{
    if (m_pid > 0)
        kill(m_pid, frozen ? SIGSTOP : SIGCONT);
}

// Opens a new connection per call, so it works across restarts. An empty list can mean no jobs or
// no reachable scheduler.
std::vector<CupsJob> CupsServer::Jobs()
{
    std::vector<CupsJob> result;
    http_t* http = httpConnect2(
        m_socket.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http)
        return result;
    cups_job_t* jobs = nullptr;
    // No queue name and 0 for "my jobs" ask for everyone's jobs on all queues, finished ones
    // included. A failed query gives a count below 1, and the loop is skipped.
    int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    // The texts are copied into strings because cupsFreeJobs releases the originals; a null title
    // or format becomes empty.
    for (int i = 0; i < count; ++i)
        result.push_back({ jobs[i].id, jobs[i].title ? jobs[i].title : "",
            jobs[i].format ? jobs[i].format : "", static_cast<int>(jobs[i].state) });
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return result;
}

// States compare as numbers: waiting for 7 also accepts 8 and 9, while waiting for 9 on a canceled
// job runs out the timeout. Even a zero timeout looks once, and pJob is written only on success.
bool CupsServer::WaitForJob(int id, int minState, std::chrono::milliseconds timeout, CupsJob* pJob)
{
    auto deadline = std::chrono::steady_clock::now() + timeout * kSlowdown;
    do {
        for (const CupsJob& job : Jobs())
            if (job.id == id && job.state >= minState) {
                if (pJob)
                    *pJob = job;
                return true;
            }
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Each round rereads the whole log, so text written before the call, even before a restart, counts
// as found.
bool CupsServer::WaitForLog(const std::string& text, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout * kSlowdown;
    do {
        if (ReadFile(m_dir + "/log/error_log").find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

} // namespace vtest
