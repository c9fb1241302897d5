// The instrument window publishing its rows to a private mosquitto: the rows of a balance on a real pty
// arrive as JSON; the connection bar says connected, away with the rows waiting while the broker is
// stopped, and connected again, and every row arrives; Extras > Publish Readings kept per driver, the
// password asked for at connect, asked again after a refused login and never written down; a full
// outbox said while the worksheet keeps every row, and one that another publisher holds; the dialog's
// checks.
#include "instrument/CBrokerPasswordDlg.h"
#include "instrument/CExcel.h"
#include "instrument/CPublishDlg.h"
#include "tests/publish/MosquittoBroker.h"
#include "tests/support/FileText.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/Slowdown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <nlohmann/json.hpp>

#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using vtest::kSlowdown;
using vtest::MosquittoBroker;
using vtest::MqttSubscriber;

constexpr const char* kTopic = "lab/bench1/balance";

// Runs `act` on the first visible top-level widget of type T while it exists: the modal dialogs that
// the window opens (Publish Readings, the password) are answered as a user would.
template <class T> class WhenShown {
public:
    explicit WhenShown(std::function<void(T*)> act)
        : m_act(std::move(act))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<T*>(widget);
                if (dialog && dialog->isVisible() && !m_busy) {
                    m_busy = true;
                    ++m_nShown;
                    m_act(dialog);
                    m_busy = false;
                }
            }
        });
        m_timer.start();
    }
    int Shown() const { return m_nShown; }

private:
    std::function<void(T*)> m_act;
    QTimer m_timer;
    bool m_busy = false;
    int m_nShown = 0;
};

template <class Widget> Widget* Control(QWidget* dialog, int id)
{
    return dialog->findChild<Widget*>(QString::number(id));
}

// Types the password into the password dialog and confirms it.
void TypePassword(CBrokerPasswordDlg* dialog, const QString& password)
{
    auto* edit = Control<QLineEdit>(dialog, CBrokerPasswordDlg::kPasswordId);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    QTest::keyClicks(edit, password);
    dialog->accept();
}

class PublishWindowTest : public vtest::FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        // The outboxes go to the test's folder.
        ::setenv("XDG_STATE_HOME", (Root() / "state").c_str(), 1);
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        ::unsetenv("XDG_STATE_HOME");
    }

    static PublishSettings Settings(const MosquittoBroker& broker, const QString& user = {})
    {
        PublishSettings settings;
        settings.publish = true;
        settings.broker = QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.Port());
        settings.topic = QString::fromLatin1(kTopic);
        settings.user = user;
        return settings;
    }
    CVantrixView* ConnectWithCells()
    {
        return Connect([](vtest::InstrumentRecords& r) { r.driver.m_bExcel = TRUE; });
    }
    static QString Broker(CVantrixView* view)
    {
        return view->ConnectionPanel().Bar()->FieldText(QStringLiteral("ConnectionBroker"));
    }
    static bool WaitForBroker(CVantrixView* view, const QString& text)
    {
        return vtest::WaitUntil([&] { return Broker(view) == text; }, 20s * kSlowdown);
    }
    static bool WaitForRows(const MqttSubscriber& subscriber, std::size_t count)
    {
        return vtest::WaitUntil([&] { return subscriber.Payloads().size() >= count; }, 20s * kSlowdown);
    }
    static QString Message(CVantrixView* view) { return view->ConnectionPanel().Messages()->Text(); }
};

TEST_F(PublishWindowTest, RowsArriveAsJsonAndTheBarFollowsTheBrokerAwayAndBack)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start());
    MqttSubscriber subscriber(broker.Port(), kTopic, "consumer-window");
    ASSERT_TRUE(subscriber.WaitSubscribed(10s * kSlowdown));
    // QoS 2: across the broker's restart no row arrives twice (QoS 1 may send one again).
    PublishSettings settings = Settings(broker);
    settings.qos = 2;
    settings.Save(m_app, QStringLiteral("Balance.tbb"));
    CVantrixView* view = ConnectWithCells();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Excel(), nullptr);
    ASSERT_TRUE(WaitForBroker(view, QStringLiteral("broker: connected"))) << Broker(view).toStdString();
    EXPECT_TRUE(view->ConnectionPanel().Bar()->Text().endsWith(QStringLiteral(" \u00b7 broker: connected")));

    const QDateTime sent = QDateTime::currentDateTime();
    ASSERT_TRUE(m_pty.WriteMaster("S  12.5 g\r\nD  12.47 g\r\n"));
    ASSERT_TRUE(WaitForRows(subscriber, 2));
    const json first = json::parse(subscriber.Payloads()[0]);
    EXPECT_EQ(first["driver"], "Balance");
    EXPECT_EQ(first["file"], "Balance.tbb");
    EXPECT_EQ(first["row"], 1);
    EXPECT_EQ(first["seq"], 1);
    EXPECT_EQ(first["cells"], json::parse(R"([12.5,"g"])"));
    EXPECT_EQ(first["text"], "12.5\tg");
    // The arrival of the row's first byte, in local time with its offset.
    const QDateTime time
        = QDateTime::fromString(QString::fromStdString(first["time"].get<std::string>()), Qt::ISODateWithMs);
    ASSERT_TRUE(time.isValid()) << first["time"];
    EXPECT_LE(std::abs(sent.msecsTo(time)), 5000 * kSlowdown) << first["time"];
    const json second = json::parse(subscriber.Payloads()[1]);
    EXPECT_EQ(second["row"], 2);
    // The D string's script keeps its spaces: one cell.
    EXPECT_EQ(second["cells"], json::parse(R"(["~12.47 g"])"));

    // The broker goes away: the rows wait, the bar counts them, the worksheet goes on.
    broker.Stop();
    ASSERT_TRUE(vtest::WaitUntil(
        [&] { return Broker(view).startsWith(QStringLiteral("broker: away")); }, 20s * kSlowdown))
        << Broker(view).toStdString();
    ASSERT_TRUE(m_pty.WriteMaster("S  1.0 g\r\nS  2.0 g\r\nS  3.0 g\r\n"));
    ASSERT_TRUE(WaitForBroker(view, QStringLiteral("broker: away, 3 rows waiting")))
        << Broker(view).toStdString();
    CWorkbookTab* workbook = view->Excel()->Workbook();
    EXPECT_EQ(Cell(workbook, 5, 1), QStringLiteral("3.0"));
    // Why it is away is a hover away; the message bar is kept for what needs the user.
    EXPECT_TRUE(view->ConnectionPanel()
                    .Bar()
                    ->findChild<QLabel*>(QStringLiteral("ConnectionBroker"))
                    ->toolTip()
                    .contains(QStringLiteral("is away")));
    EXPECT_FALSE(Message(view).contains(QStringLiteral("broker"))) << Message(view).toStdString();

    // Back: connected again, and every row arrives once, in order.
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(WaitForBroker(view, QStringLiteral("broker: connected"))) << Broker(view).toStdString();
    ASSERT_TRUE(WaitForRows(subscriber, 5)) << subscriber.Payloads().size();
    vtest::Spin(300ms);
    const std::vector<std::string> payloads = subscriber.Payloads();
    ASSERT_EQ(payloads.size(), 5u);
    const char* texts[] = { "12.5\tg", "~12.47 g", "1.0\tg", "2.0\tg", "3.0\tg" };
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        const json row = json::parse(payloads[i]);
        EXPECT_EQ(row["row"], i + 1);
        EXPECT_EQ(row["seq"], i + 1);
        EXPECT_EQ(row["text"].get<std::string>(), texts[i]);
    }
    CloseWindow(view);
}

// Extras > Publish Readings on one window; the password is asked at connect, asked again after the broker
// refused it, and is neither in the profile nor in the outbox; the next window of the driver starts with
// the settings and asks for the password anew.
TEST_F(PublishWindowTest, SettingsAreKeptPerDriverAndThePasswordIsAskedNotStored)
{
    const std::string password = "Pa55-w0rd-of-bench1";
    MosquittoBroker broker({ "bench1", password, {}, {} });
    ASSERT_TRUE(broker.Start());
    MqttSubscriber subscriber(broker.Port(), kTopic, "consumer-login", "bench1", password);
    ASSERT_TRUE(subscriber.WaitSubscribed(10s * kSlowdown));
    CVantrixView* view = ConnectWithCells();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Broker(view).isEmpty());

    // The dialog as a user fills it; the first password typed is wrong.
    const PublishSettings wanted = Settings(broker, QStringLiteral("bench1"));
    QStringList typed { QStringLiteral("wrong"), QString::fromStdString(password) };
    WhenShown<CBrokerPasswordDlg> passwords([&](CBrokerPasswordDlg* dialog) {
        TypePassword(dialog, typed.isEmpty() ? QString() : typed.takeFirst());
    });
    const auto fillIn = [&](CPublishDlg* dialog) {
        Control<QCheckBox>(dialog, CPublishDlg::kPublishId)->setChecked(true);
        QTest::keyClicks(Control<QLineEdit>(dialog, CPublishDlg::kBrokerId), wanted.broker);
        QTest::keyClicks(Control<QLineEdit>(dialog, CPublishDlg::kTopicId), wanted.topic);
        QTest::keyClicks(Control<QLineEdit>(dialog, CPublishDlg::kUserId), wanted.user);
        dialog->accept();
    };
    {
        WhenShown<CPublishDlg> publishDialog(fillIn);
        m_frame->OnCommand(cmd::kPublish);
    }
    EXPECT_EQ(passwords.Shown(), 1);
    ASSERT_TRUE(WaitForBroker(view, QStringLiteral("broker: login refused"))) << Broker(view).toStdString();
    ASSERT_TRUE(vtest::WaitUntil([&] { return Message(view).contains(QStringLiteral("refused the login")); }))
        << Message(view).toStdString();
    EXPECT_EQ(view->ConnectionPanel().Messages()->MessageKind(), CMessageBar::Kind::Error);
    EXPECT_TRUE(Message(view).contains(QStringLiteral("of the user bench1"))) << Message(view).toStdString();
    ASSERT_TRUE(m_pty.WriteMaster("S  7.5 g\r\n"));
    ASSERT_TRUE(WaitForBroker(view, QStringLiteral("broker: login refused, 1 row waiting")))
        << Broker(view).toStdString();

    // OK again with the same settings asks for the password again, and the row waiting goes out.
    {
        WhenShown<CPublishDlg> publishDialog([](CPublishDlg* dialog) { dialog->accept(); });
        m_frame->OnCommand(cmd::kPublish);
    }
    EXPECT_EQ(passwords.Shown(), 2);
    ASSERT_TRUE(WaitForBroker(view, QStringLiteral("broker: connected"))) << Broker(view).toStdString();
    ASSERT_TRUE(WaitForRows(subscriber, 1));
    EXPECT_EQ(json::parse(subscriber.Payloads()[0])["text"], "7.5\tg");
    EXPECT_EQ(view->Publish().Settings(), wanted);
    CloseWindow(view);

    // Kept in the driver's section; the password nowhere on disk.
    m_app.Profile().sync();
    EXPECT_EQ(m_app.Profile().value("Balance.tbb/PublishUser").toString(), QStringLiteral("bench1"));
    EXPECT_EQ(m_app.Profile().value("Balance.tbb/Publish").toString(), QStringLiteral("1"));
    EXPECT_EQ(vtest::Slurp(m_profile.Ini().toStdString()).find(password), std::string::npos);
    EXPECT_EQ(vtest::Slurp(m_profile.Ini().toStdString()).find("wrong"), std::string::npos);
    std::size_t outboxFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Root() / "state")) {
        if (!entry.is_regular_file())
            continue;
        ++outboxFiles;
        EXPECT_EQ(vtest::Slurp(entry.path().string()).find(password), std::string::npos) << entry.path();
    }
    EXPECT_GT(outboxFiles, 0u);

    // The next window of the driver publishes with them, after asking for the password once more.
    typed = { QString::fromStdString(password) };
    view = ConnectDriver(m_driverPath);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(passwords.Shown(), 3);
    EXPECT_EQ(view->Publish().Settings(), wanted);
    ASSERT_TRUE(WaitForBroker(view, QStringLiteral("broker: connected"))) << Broker(view).toStdString();
    ASSERT_TRUE(m_pty.WriteMaster("S  8.5 g\r\n"));
    ASSERT_TRUE(WaitForRows(subscriber, 2));
    EXPECT_EQ(json::parse(subscriber.Payloads()[1])["text"], "8.5\tg");
    CloseWindow(view);
}

// The outbox's limit comes from the driver's section; once it is full that is said, and the worksheet
// still gets every row.
TEST_F(PublishWindowTest, AFullOutboxIsSaidAndTheWorksheetKeepsEveryRow)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start());
    broker.Stop(); // a port where nothing answers
    PublishSettings settings = Settings(broker);
    settings.outboxLimitMb = 1;
    settings.Save(m_app, QStringLiteral("Balance.tbb"));
    CVantrixView* view = ConnectWithCells();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Excel(), nullptr);

    // 2 KiB rows: about 500 fill 1 MiB.
    constexpr int kRows = 800;
    const std::string line = "S  " + std::string(2000, 'x') + " g\r\n";
    std::atomic<bool> written { false };
    std::thread balance([&] {
        for (int i = 0; i < kRows; ++i)
            if (!m_pty.WriteMaster(line, 10s * kSlowdown))
                return;
        written = true;
    });
    CWorkbookTab* workbook = view->Excel()->Workbook();
    const bool allRows
        = vtest::WaitUntil([&] { return Cell(workbook, kRows, 2) == QStringLiteral("g"); }, 30s * kSlowdown);
    balance.join();
    ASSERT_TRUE(written);
    ASSERT_TRUE(allRows);
    EXPECT_EQ(Cell(workbook, kRows, 1).size(), 2000);
    ASSERT_TRUE(vtest::WaitUntil([&] { return Message(view).contains(QStringLiteral("is full (1 MiB")); }))
        << Message(view).toStdString();
    EXPECT_TRUE(Message(view).contains(QStringLiteral("the worksheet still gets them")))
        << Message(view).toStdString();
    const PublishStatus status = view->Publish().Status();
    EXPECT_GT(status.notPublished, 0u);
    EXPECT_EQ(status.waiting + status.notPublished, static_cast<std::uint64_t>(kRows));
    EXPECT_TRUE(Broker(view).startsWith(QStringLiteral("broker: away, "))) << Broker(view).toStdString();
    CloseWindow(view);
}

// Another publisher of the driver (a capture) holds its outbox: the window says so once it has connected,
// and goes on with its line.
TEST_F(PublishWindowTest, AnOutboxInUseIsSaidAndTheWindowGoesOn)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start());
    Settings(broker).Save(m_app, QStringLiteral("Balance.tbb"));
    COutbox capture;
    std::string error;
    ASSERT_TRUE(capture.Open(OutboxDirFor(m_driverPath.toStdString()), 1 << 20, error)) << error;
    CVantrixView* view = ConnectWithCells();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(vtest::WaitUntil([&] { return Message(view).contains(QStringLiteral("is in use")); }))
        << Message(view).toStdString();
    EXPECT_TRUE(Message(view).startsWith(QStringLiteral("Readings are not published: The outbox ")))
        << Message(view).toStdString();
    EXPECT_EQ(view->ConnectionPanel().Messages()->MessageKind(), CMessageBar::Kind::Error);
    EXPECT_FALSE(view->Publish().Active());
    EXPECT_TRUE(Broker(view).isEmpty());
    ASSERT_TRUE(m_pty.WriteMaster("S  4.5 g\r\n"));
    ASSERT_TRUE(
        vtest::WaitUntil([&] { return Cell(view->Excel()->Workbook(), 1, 1) == QStringLiteral("4.5"); }));
    CloseWindow(view);
}

TEST(PublishDlg, ControlsAreLabelledAndTheWorksheetIsNamedWhenOff)
{
    vtest::GuiApp();
    for (bool worksheet : { false, true }) {
        CPublishDlg dialog(PublishSettings {}, worksheet, QStringLiteral("/state/outbox/Balance.tbb-0"));
        for (int id : { CPublishDlg::kBrokerId, CPublishDlg::kTopicId, CPublishDlg::kQosId,
                 CPublishDlg::kCaFileId, CPublishDlg::kUserId, CPublishDlg::kOutboxLimitId }) {
            QWidget* field = Control<QWidget>(&dialog, id);
            ASSERT_NE(field, nullptr) << id;
            bool labelled = false;
            for (QLabel* label : dialog.findChildren<QLabel*>())
                labelled = labelled || label->buddy() == field;
            EXPECT_TRUE(labelled) << id;
            // The fields follow the check box.
            EXPECT_FALSE(field->isEnabled()) << id;
        }
        Control<QCheckBox>(&dialog, CPublishDlg::kPublishId)->setChecked(true);
        EXPECT_TRUE(Control<QWidget>(&dialog, CPublishDlg::kBrokerId)->isEnabled());
        EXPECT_EQ(Control<QSpinBox>(&dialog, CPublishDlg::kOutboxLimitId)->value(), 1024);
        auto* note = Control<QLabel>(&dialog, CPublishDlg::kWorksheetNoteId);
        EXPECT_EQ(note != nullptr, !worksheet);
        if (note) {
            EXPECT_TRUE(note->text().contains(QStringLiteral("no rows to publish")));
        }
    }
}

// OK refuses what cannot be published to, names what is wrong and where, and stays open.
TEST(PublishDlg, BadEntriesAreRefusedAtOkNamingWhatIsWrong)
{
    vtest::GuiApp();
    QTemporaryDir dir;
    const QString ca = dir.filePath(QStringLiteral("ca.crt"));
    {
        QFile file(ca);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("-----BEGIN CERTIFICATE-----\n");
    }
    struct Case {
        const char* broker;
        const char* topic;
        QString caFile;
        const char* said;
        int field;
    };
    const Case cases[] = {
        { "", "lab/b", {}, "Give the broker", CPublishDlg::kBrokerId },
        { "http://broker.lab", "lab/b", {}, "must begin with mqtt:// or mqtts://", CPublishDlg::kBrokerId },
        { "mqtt://broker.lab:99999", "lab/b", {}, "\"99999\" is not a number from 1 to 65535",
            CPublishDlg::kBrokerId },
        { "mqtt://broker.lab:", "lab/b", {}, "the port after the : is missing", CPublishDlg::kBrokerId },
        { "mqtt://bench1:secret@broker.lab", "lab/b", {}, "A password does not go into the broker URL",
            CPublishDlg::kBrokerId },
        { "mqtt://bench1@broker.lab", "lab/b", {}, "goes in the User field", CPublishDlg::kBrokerId },
        { "mqtt://broker.lab/lab/b", "", {}, "put the topic \"lab/b\" in the Topic field",
            CPublishDlg::kBrokerId },
        { "mqtt://broker.lab", " ", {}, "Give the topic", CPublishDlg::kTopicId },
        { "mqtt://broker.lab", "lab/#", {}, "holds the wildcard #", CPublishDlg::kTopicId },
        { "mqtt://broker.lab", "lab/b", ca, "A CA file is for a TLS broker", CPublishDlg::kCaFileId },
        { "mqtts://broker.lab", "lab/b", ca + QStringLiteral(".missing"), "does not exist",
            CPublishDlg::kCaFileId },
        { "mqtts://broker.lab", "lab/b", dir.path(), "is not a file", CPublishDlg::kCaFileId },
    };
    vtest::MessageBoxAnswerer answerer;
    for (const Case& c : cases) {
        PublishSettings settings;
        settings.publish = true;
        settings.broker = QString::fromUtf8(c.broker);
        settings.topic = QString::fromUtf8(c.topic);
        settings.caFile = c.caFile;
        CPublishDlg dialog(settings, true, QString());
        dialog.show();
        QString refused;
        QObject::connect(
            &dialog, &CPublishDlg::EntryRefused, &dialog, [&](const QString& message) { refused = message; });
        dialog.accept();
        EXPECT_TRUE(refused.contains(QString::fromUtf8(c.said)))
            << c.broker << " -> " << refused.toStdString();
        EXPECT_TRUE(dialog.isVisible()) << c.broker;
        EXPECT_EQ(dialog.focusWidget(), Control<QWidget>(&dialog, c.field)) << c.broker;
    }

    // A good entry: a user with characters a URL keeps for itself comes back as typed.
    PublishSettings good;
    good.publish = true;
    good.broker = QStringLiteral(" mqtts://broker.lab:8884/ ");
    good.topic = QStringLiteral("lab/bench 3/50%");
    good.caFile = ca;
    good.user = QStringLiteral("bench 1@lab:x");
    good.qos = 2;
    CPublishDlg dialog(good, true, QString());
    dialog.show();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QString error;
    const std::optional<BrokerUrl> url = dialog.Settings().Broker(error);
    ASSERT_TRUE(url) << error.toStdString();
    EXPECT_TRUE(url->tls);
    EXPECT_EQ(url->host, "broker.lab");
    EXPECT_EQ(url->port, 8884);
    EXPECT_EQ(url->user, "bench 1@lab:x");
    EXPECT_EQ(url->topic, "lab/bench 3/50%");
    EXPECT_EQ(dialog.Settings().qos, 2);

    // Publishing off takes the fields as they are.
    PublishSettings off;
    off.broker = QStringLiteral("not a url");
    CPublishDlg offDialog(off, true, QString());
    offDialog.show();
    offDialog.accept();
    EXPECT_EQ(offDialog.result(), QDialog::Accepted);
    EXPECT_EQ(offDialog.Settings().broker, off.broker);
    EXPECT_EQ(static_cast<std::size_t>(answerer.Texts().size()), std::size(cases));
}

} // namespace
