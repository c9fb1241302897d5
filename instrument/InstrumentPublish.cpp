// The instrument window's rows to the lab network: Extras > Publish Readings, the broker's password, and
// the broker's state in the connection bar.
#include "instrument/CBrokerPasswordDlg.h"
#include "instrument/CPublishDlg.h"
#include "instrument/CVantrixView.h"
#include "session/IFrameServices.h"
#include "session/SystemText.h"

#include <QTimer>

void CVantrixView::OnPublishSettings()
{
    if (Session().Driver().IsEmpty())
        return;
    const QString outbox = SystemToQString(OutboxDirFor(Session().Driver().Path()));
    CPublishDlg dialog(PublishSettings::Load(m_app, Session().Driver().FileName()), m_driver.m_bExcel != 0,
        outbox, m_frame.FrameWidget());
    if (dialog.exec() == QDialog::Accepted)
        ApplyPublishSettings(dialog.Settings());
}

void CVantrixView::ApplyPublishSettings(const PublishSettings& settings)
{
    if (Session().Driver().IsEmpty())
        return;
    settings.Save(m_app, Session().Driver().FileName());
    // Only the window that connects publishes (see OnCreate); the others keep the settings for it.
    if (!m_bConnectRequested)
        return;
    // The same settings on a publisher whose login stands go on as they are, with their connection.
    if (m_publish.Active() && settings == m_publish.Settings()
        && m_publish.Status().broker != PublishStatus::Broker::LoginRefused)
        return;
    StartPublishing(settings);
}

void CVantrixView::StartPublishing(const PublishSettings& settings)
{
    if (!settings.publish) {
        m_publish.Stop();
        return;
    }
    QString error;
    const std::optional<BrokerUrl> broker = settings.Broker(error);
    if (!broker) {
        m_publish.Stop();
        ShowPublishMessage(CMessageBar::Kind::Error,
            QStringLiteral("Readings are not published: %1 Extras > Publish Readings mends it.").arg(error));
        return;
    }
    // Asked before the publisher that runs stops: a password it holds for the same login is taken again.
    std::string origin;
    std::optional<std::string> password = BrokerPassword(*broker, origin);
    const CInstrumentPublish::Source source { Session().Driver().Path(), m_driver.m_strName,
        m_driver.m_strFileName };
    if (!m_publish.Start(settings, *broker, source, std::move(password), origin, error)) {
        ShowPublishMessage(
            CMessageBar::Kind::Error, QStringLiteral("Readings are not published: %1").arg(error));
        return;
    }
    if (!m_driver.m_bExcel) {
        ShowPublishMessage(CMessageBar::Kind::Information,
            QStringLiteral(
                "Publishing is on, but the driver does not feed the worksheet, so there are no rows "
                "to publish: switch its worksheet on in Options (General page)."));
    }
}

std::optional<std::string> CVantrixView::BrokerPassword(const BrokerUrl& broker, std::string& origin)
{
    if (broker.user.empty())
        return std::nullopt;
    if (std::optional<std::string> held = m_publish.HeldPassword(broker.user, broker.HostPort())) {
        origin = "typed when the window connected to the broker";
        return held;
    }
    CBrokerPasswordDlg dialog(QString::fromStdString(broker.user), QString::fromStdString(broker.HostPort()),
        m_frame.FrameWidget());
    if (dialog.exec() != QDialog::Accepted) {
        origin = "none was given; OK in Extras > Publish Readings asks for it again";
        return std::nullopt;
    }
    origin = "typed when the window connected to the broker";
    return dialog.Password().toStdString();
}

void CVantrixView::ShowBrokerState()
{
    m_pPanel->Bar()->SetBroker(m_publish.StateText(), m_publish.Problem());
}

void CVantrixView::ShowPublishMessage(CMessageBar::Kind kind, const QString& text)
{
    // A connect clears the panel's messages: this one follows the connect that may come next.
    QTimer::singleShot(0, this, [this, kind, text] { m_pPanel->AddMessage(kind, text); });
}
