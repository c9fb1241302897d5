// The private broker of the publisher's tests, its subscriber, and the test certificates.
#include "tests/publish/MosquittoBroker.h"

#include "tests/support/Slowdown.h"

#include <mosquitto.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace vtest {

namespace {

std::string FindProgram(const std::string& name)
{
    for (const char* dir : { "/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin", "/sbin", "/bin" })
        if (::access((std::string(dir) + "/" + name).c_str(), X_OK) == 0)
            return std::string(dir) + "/" + name;
    return name;
}

int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::once_flag g_init;

} // namespace

bool RunTool(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<std::string> full = args;
    full[0] = FindProgram(full[0]);
    const pid_t pid = Spawn(full, log);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeTestCertificates(const std::string& dir)
{
    const std::string log = dir + "/openssl.log";
    const std::string ext = dir + "/server.ext";
    std::ofstream(ext) << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
    return RunTool({ "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", dir + "/ca.key", "-out", dir + "/ca.crt", "-days", "2", "-subj",
                       "/CN=Vantrix Test CA" },
               log)
        && RunTool(
            { "openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", dir + "/server.key", "-out", dir + "/server.csr", "-subj", "/CN=localhost" },
            log)
        && RunTool({ "openssl", "x509", "-req", "-in", dir + "/server.csr", "-CA", dir + "/ca.crt", "-CAkey",
                       dir + "/ca.key", "-CAcreateserial", "-out", dir + "/server.crt", "-days", "2",
                       "-extfile", ext },
            log);
}

MosquittoBroker::MosquittoBroker(Options options)
    : m_options(std::move(options))
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrix-broker-XXXXXX";
    m_dir = ::mkdtemp(pattern.data()) ? pattern : std::string();
    fs::create_directories(m_dir + "/data");
    if (!m_options.user.empty())
        RunTool({ "mosquitto_passwd", "-b", "-c", m_dir + "/passwd", m_options.user, m_options.password },
            m_dir + "/passwd.log");
    // A port taken between the look and the start is tried again with another.
    for (int attempt = 0; attempt < 5 && m_pid < 0; ++attempt) {
        m_port = FreePort();
        WriteConfig();
        Start();
    }
}

MosquittoBroker::~MosquittoBroker()
{
    Stop();
    std::error_code ec;
    if (!m_dir.empty())
        fs::remove_all(m_dir, ec);
}

void MosquittoBroker::WriteConfig()
{
    const passwd* user = ::getpwuid(::geteuid());
    std::ofstream conf(m_dir + "/mosquitto.conf");
    // Run as root, mosquitto would give up its rights to the user "mosquitto", who cannot use this
    // folder: it stays the test's own user.
    conf << "user " << (user ? user->pw_name : "root") << "\n"
         << "listener " << m_port << " 127.0.0.1\n"
         << "persistence true\npersistence_location " << m_dir << "/data/\n"
         << "max_queued_messages 0\nmax_inflight_messages 0\n"
         << "log_dest stderr\nlog_type error\nlog_type warning\nlog_type notice\n";
    if (m_options.user.empty())
        conf << "allow_anonymous true\n";
    else
        conf << "allow_anonymous false\npassword_file " << m_dir << "/passwd\n";
    if (!m_options.certFile.empty())
        conf << "certfile " << m_options.certFile << "\nkeyfile " << m_options.keyFile << "\n";
}

bool MosquittoBroker::Start()
{
    if (m_pid > 0)
        return true;
    m_pid = Spawn({ FindProgram("mosquitto"), "-c", m_dir + "/mosquitto.conf" }, m_dir + "/broker.log");
    const auto deadline = std::chrono::steady_clock::now() + 10s * kSlowdown;
    while (m_pid > 0 && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        if (Accepts(m_port))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

void MosquittoBroker::Stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGCONT);
    ::kill(m_pid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s * kSlowdown;
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    m_pid = -1;
}

void MosquittoBroker::Freeze(bool frozen)
{
    if (m_pid > 0)
        ::kill(m_pid, frozen ? SIGSTOP : SIGCONT);
}

std::string MosquittoBroker::Log() const
{
    std::ifstream in(m_dir + "/broker.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

MqttSubscriber::MqttSubscriber(
    int port, std::string topic, std::string id, const std::string& user, const std::string& password)
    : m_topic(std::move(topic))
{
    std::call_once(g_init, [] { mosquitto_lib_init(); });
    m_pMosq = mosquitto_new(id.c_str(), false, this);
    if (!user.empty())
        mosquitto_username_pw_set(m_pMosq, user.c_str(), password.c_str());
    mosquitto_connect_callback_set(m_pMosq, &MqttSubscriber::OnConnect);
    mosquitto_subscribe_callback_set(m_pMosq, &MqttSubscriber::OnSubscribe);
    mosquitto_message_callback_set(m_pMosq, &MqttSubscriber::OnMessage);
    mosquitto_reconnect_delay_set(m_pMosq, 1, 1, false);
    mosquitto_connect_async(m_pMosq, "127.0.0.1", port, 30);
    mosquitto_loop_start(m_pMosq);
}

MqttSubscriber::~MqttSubscriber()
{
    Disconnect();
    mosquitto_destroy(m_pMosq);
}

void MqttSubscriber::Disconnect()
{
    if (!m_pMosq)
        return;
    mosquitto_disconnect(m_pMosq);
    mosquitto_loop_stop(m_pMosq, false);
}

void MqttSubscriber::OnConnect(mosquitto* mosq, void* self, int rc)
{
    auto* s = static_cast<MqttSubscriber*>(self);
    if (rc == 0)
        mosquitto_subscribe(mosq, nullptr, s->m_topic.c_str(), 2);
}

void MqttSubscriber::OnSubscribe(mosquitto*, void* self, int, int, const int*)
{
    auto* s = static_cast<MqttSubscriber*>(self);
    std::lock_guard lock(s->m_mutex);
    s->m_bSubscribed = true;
}

void MqttSubscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* s = static_cast<MqttSubscriber*>(self);
    std::lock_guard lock(s->m_mutex);
    s->m_payloads.emplace_back(
        static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen));
}

bool MqttSubscriber::WaitSubscribed(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(m_mutex);
            if (m_bSubscribed)
                return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

bool MqttSubscriber::WaitForCount(std::size_t count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(m_mutex);
            if (m_payloads.size() >= count)
                return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::vector<std::string> MqttSubscriber::Payloads() const
{
    std::lock_guard lock(m_mutex);
    return m_payloads;
}

} // namespace vtest
