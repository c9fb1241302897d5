// The window's publisher: started and stopped with the driver's settings, fed the pipeline's rows, and
// its state and notices brought to the window's thread.
#include "instrument/CInstrumentPublish.h"

#include "comm/CComm.h"
#include "pipeline/CReceivePipeline.h"
#include "session/SystemText.h"

#include <QMetaObject>

namespace {

// The bar follows the rows waiting at most this often: in a flood, every notification adds rows.
constexpr int kBarIntervalMs = 250;

QString Sentence(const std::string& text)
{
    QString sentence = SystemToQString(text);
    if (sentence.isEmpty())
        return sentence;
    sentence[0] = sentence[0].toUpper();
    if (!sentence.endsWith(QLatin1Char('.')))
        sentence += QLatin1Char('.');
    return sentence;
}

} // namespace

CInstrumentPublish::CInstrumentPublish(CComm& comm, CReceivePipeline& pipeline, QObject* parent)
    : QObject(parent)
    , m_comm(comm)
    , m_pipeline(pipeline)
    , m_hostThread(std::this_thread::get_id())
{
    m_barTimer.setSingleShot(true);
    m_barTimer.setInterval(kBarIntervalMs);
    connect(&m_barTimer, &QTimer::timeout, this, [this] { emit stateChanged(); });
}

CInstrumentPublish::~CInstrumentPublish()
{
    // The window is going: no more words to it.
    blockSignals(true);
    Stop();
}

bool CInstrumentPublish::Start(const PublishSettings& settings, const BrokerUrl& broker, const Source& source,
    std::optional<std::string> password, const std::string& passwordOrigin, QString& error)
{
    Stop();
    MqttSettings mqtt;
    mqtt.url = broker;
    mqtt.password = password;
    mqtt.passwordOrigin = passwordOrigin;
    mqtt.qos = settings.qos;
    mqtt.caFile = QStringToSystem(settings.caFile);
    mqtt.outboxDir = OutboxDirFor(source.driverPath);
    mqtt.outboxLimit = settings.OutboxLimitBytes();
    mqtt.driverName = source.driverName;
    mqtt.driverFile = source.driverFile;
    auto publisher = std::make_unique<CMqttPublisher>(std::move(mqtt));
    // The publisher's thread may tell before m_pPublisher is set: the notice names its publisher.
    CMqttPublisher* const raw = publisher.get();
    publisher->SetNotice([this, raw](const std::string& sentence) { OnNotice(*raw, sentence); });
    publisher->SetStatusChanged([this] { PostStateChange(); });
    std::string why;
    if (!publisher->Start(why)) {
        error = Sentence(why);
        return false;
    }
    m_pPublisher = std::move(publisher);
    m_settings = settings;
    m_password = std::move(password);
    m_strLogin = broker.user + "@" + broker.HostPort();
    Attach();
    if (const std::uint64_t earlier = m_pPublisher->WaitingAtStart()) {
        // Queued, as every notice: the window shows it once its connect has set the panel's state.
        const QString text
            = QStringLiteral("%1 of an earlier run wait in the outbox %2; they go to the broker first.")
                  .arg(QString::fromStdString(RowsText(earlier)), SystemToQString(m_pPublisher->OutboxDir()));
        QMetaObject::invokeMethod(
            this, [this, text] { emit notice(CMessageBar::Kind::Information, text); }, Qt::QueuedConnection);
    }
    emit stateChanged();
    return true;
}

std::uint64_t CInstrumentPublish::Stop()
{
    if (!m_pPublisher)
        return 0;
    m_barTimer.stop();
    // The publisher's thread ends here, so nothing it posts can outlive this object.
    m_pPublisher->Stop();
    const PublishStatus status = m_pPublisher->Status();
    if (status.broker == PublishStatus::Broker::LoginRefused)
        m_password.reset();
    m_pPublisher.reset();
    if (m_pipeline.LineStamper() == &m_silentStamper) {
        m_pipeline.SetLineStamper(nullptr);
        m_comm.KeepArrivalTimes(false);
    }
    m_row.Take(0);
    emit stateChanged();
    return status.waiting;
}

std::string CInstrumentPublish::OutboxDir() const
{
    return m_pPublisher ? m_pPublisher->OutboxDir() : std::string();
}

void CInstrumentPublish::Attach()
{
    if (!m_pPublisher)
        return;
    if (!m_pipeline.LineStamper())
        m_pipeline.SetLineStamper(&m_silentStamper);
    m_comm.KeepArrivalTimes(true);
}

void CInstrumentPublish::SetCell(DWORD row, DWORD column, const CString& text)
{
    if (m_pPublisher)
        m_row.SetCell(row, column, text);
}

void CInstrumentPublish::EndRow(DWORD row, CLineStamper::Clock::time_point lineStart)
{
    if (!m_pPublisher)
        return;
    // The steady clock's moment on today's wall clock. A line that began before the stamper was set has
    // no arrival of its own: it counts as now.
    const auto steadyNow = CLineStamper::Clock::now();
    const auto wallNow = CLineStamper::WallClock::now();
    const auto ago = lineStart.time_since_epoch().count() == 0 || lineStart > steadyNow
        ? CLineStamper::Clock::duration::zero()
        : steadyNow - lineStart;
    m_pPublisher->PublishRow(
        row, wallNow - std::chrono::duration_cast<CLineStamper::WallClock::duration>(ago), m_row.Take(row));
}

void CInstrumentPublish::Flush()
{
    if (!m_pPublisher)
        return;
    m_pPublisher->Flush();
    if (!m_barTimer.isActive())
        m_barTimer.start();
}

PublishStatus CInstrumentPublish::Status() const
{
    return m_pPublisher ? m_pPublisher->Status() : PublishStatus {};
}

QString CInstrumentPublish::StateText() const
{
    return m_pPublisher ? QString::fromStdString(BrokerStateText(m_pPublisher->Status())) : QString();
}

QString CInstrumentPublish::Problem() const
{
    return m_pPublisher ? Sentence(m_pPublisher->Status().problem) : QString();
}

std::optional<std::string> CInstrumentPublish::HeldPassword(
    const std::string& user, const std::string& hostPort) const
{
    if (!m_password || m_strLogin != user + "@" + hostPort)
        return std::nullopt;
    if (m_pPublisher && m_pPublisher->Status().broker == PublishStatus::Broker::LoginRefused)
        return std::nullopt;
    return m_password;
}

void CInstrumentPublish::OnNotice(const CMqttPublisher& publisher, const std::string& sentence)
{
    CMessageBar::Kind kind = CMessageBar::Kind::Warning;
    if (std::this_thread::get_id() != m_hostThread) {
        // The publisher's thread tells of the broker. That it is away or back is the bar's state (with
        // the reason in its tool tip); a refused login or certificate needs the user.
        if (sentence.rfind("connected to ", 0) == 0)
            return;
        if (publisher.Status().broker == PublishStatus::Broker::Away)
            return;
        kind = CMessageBar::Kind::Error;
    }
    const QString text = Sentence(sentence);
    QMetaObject::invokeMethod(
        this, [this, kind, text] { emit notice(kind, text); }, Qt::QueuedConnection);
}

void CInstrumentPublish::PostStateChange()
{
    if (m_bStatePosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bStatePosted = false;
            emit stateChanged();
        },
        Qt::QueuedConnection);
}
