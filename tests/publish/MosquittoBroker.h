// A private mosquitto for the tests: its own folder with configuration, persistence and log, on a free
// loopback port; it can be stopped (saving its state, as a restart of the service does), started again
// on the same port, killed or frozen. MqttSubscriber is a consumer on it with a persistent session, so
// that messages published while it was away (the broker restarted) still reach it.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace vtest {

class MosquittoBroker {
public:
    struct Options {
        std::string user; // with a password: logins are checked against a password file
        std::string password;
        std::string certFile; // with keyFile: the listener speaks TLS
        std::string keyFile;
    };

    explicit MosquittoBroker(Options options);
    MosquittoBroker()
        : MosquittoBroker(Options {})
    {
    }
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // Starts (again) on the same port; true once it accepts connections.
    bool Start();
    // SIGTERM: the broker saves its state and ends.
    void Stop();
    // SIGSTOP / SIGCONT: a broker that stops reading and goes on.
    void Freeze(bool frozen);
    bool Running() const { return m_pid > 0; }
    int Port() const { return m_port; }
    const std::string& Dir() const { return m_dir; }
    std::string Log() const;

private:
    void WriteConfig();

    Options m_options;
    std::string m_dir;
    int m_port = 0;
    int m_pid = -1;
};

class MqttSubscriber {
public:
    // Subscribes to `topic` at QoS 2 with the client id `id`, connecting again whenever the broker
    // went away.
    MqttSubscriber(int port, std::string topic, std::string id, const std::string& user = {},
        const std::string& password = {});
    ~MqttSubscriber();
    MqttSubscriber(const MqttSubscriber&) = delete;
    MqttSubscriber& operator=(const MqttSubscriber&) = delete;

    // True once the broker has confirmed the subscription.
    bool WaitSubscribed(std::chrono::milliseconds timeout);
    bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout);
    std::vector<std::string> Payloads() const;
    // Ends the connection cleanly; the broker keeps the session.
    void Disconnect();

private:
    static void OnConnect(mosquitto* mosq, void* self, int rc);
    static void OnSubscribe(mosquitto* mosq, void* self, int mid, int count, const int* granted);
    static void OnMessage(mosquitto* mosq, void* self, const mosquitto_message* message);

    std::string m_topic;
    mosquitto* m_pMosq = nullptr;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_payloads;
    bool m_bSubscribed = false;
};

// Runs a tool (openssl, mosquitto_passwd) with its arguments, output to `log`; true on exit 0.
bool RunTool(const std::vector<std::string>& args, const std::string& log);

// A CA and a certificate for localhost / 127.0.0.1 that it signed, made with openssl in `dir`: ca.crt,
// server.crt, server.key. True when all were made.
bool MakeTestCertificates(const std::string& dir);

} // namespace vtest
