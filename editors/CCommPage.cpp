// The Communication page: its radio groups, the tables between buttons and record values, and the
// connector list.
#include "editors/CCommPage.h"

#include "comm/CComm.h"
#include "comm/FtdiDevices.h"
#include "editors/CDataExchange.h"
#include "session/Cp1252Text.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kComPortCount = 255;
// Position of the device entries' end in a list that has "None" and the converters before them.
constexpr const char* kFirstComEntry = "COM1";

QGroupBox* RadioBox(CPropertyPage* page, const QString& title, int firstId, const QStringList& texts,
    std::vector<QRadioButton*>& buttons, bool vertical = true)
{
    auto* group = new QGroupBox(title, page);
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(group))
                                  : static_cast<QBoxLayout*>(new QHBoxLayout(group));
    buttons.clear();
    for (int i = 0; i < texts.size(); ++i) {
        auto* button = new QRadioButton(texts[i], group);
        button->setObjectName(QString::number(firstId + i));
        layout->addWidget(button);
        buttons.push_back(button);
    }
    return group;
}

template <class Table, class Value> int IndexIn(const Table& table, Value value)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == value)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

CCommPage::CCommPage(QWidget* parent)
    : CPropertyPage(kDialogId, QStringLiteral("Communication Parameter"), parent)
{
    std::vector<QRadioButton*> b;
    auto* layout = new QGridLayout(this);

    QStringList rates;
    for (std::int32_t rate : kBaudRates)
        rates << QString::number(rate);
    auto* baud = RadioBox(this, QStringLiteral("&Baud Rate"), kFirstBaudId, rates, b);
    AddRadioGroup(kFirstBaudId, { b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11] });
    // 57600 and 115200 do not fit the file's 16-bit field: shown, but not offered.
    b[10]->setEnabled(false);
    b[11]->setEnabled(false);
    layout->addWidget(baud, 0, 0, 3, 1);

    auto* dataBits
        = RadioBox(this, QStringLiteral("&Data Bits"), kFirstDataBitsId, { "5", "6", "7", "8" }, b);
    AddRadioGroup(kFirstDataBitsId, { b[0], b[1], b[2], b[3] });
    layout->addWidget(dataBits, 0, 1);
    auto* stopBits = RadioBox(this, QStringLiteral("&Stop Bits"), kFirstStopBitsId, { "1", "2" }, b);
    AddRadioGroup(kFirstStopBitsId, { b[0], b[1] });
    layout->addWidget(stopBits, 1, 1);
    auto* parity = RadioBox(
        this, QStringLiteral("&Parity"), kFirstParityId, { "None", "Odd", "Even", "Mark", "Space" }, b);
    AddRadioGroup(kFirstParityId, { b[0], b[1], b[2], b[3], b[4] });
    layout->addWidget(parity, 0, 2);
    auto* flow = RadioBox(
        this, QStringLiteral("&Flow Control"), kFirstFlowId, { "None", "Xon/Xoff", "Rts/Cts", "Dtr/Dsr" }, b);
    AddRadioGroup(kFirstFlowId, { b[0], b[1], b[2], b[3] });
    b[3]->setVisible(false);
    layout->addWidget(flow, 1, 2);

    m_cbConnector = new QComboBox(this);
    m_cbConnector->setObjectName(QString::number(kConnectorId));
    m_cbConnector->setEditable(false);
    m_cbConnector->setMaxVisibleItems(16);
    m_cbConnector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* label = new QLabel(QStringLiteral("&Connector"), this);
    label->setBuddy(m_cbConnector);
    auto* connector = new QHBoxLayout;
    connector->addWidget(label);
    connector->addWidget(m_cbConnector, 1);
    layout->addLayout(connector, 3, 0, 1, 3);
    layout->setRowStretch(4, 1);

    m_cbConnector->installEventFilter(this);
    // A choice made with the keyboard or the list is taken at once as well, so that OK by the Enter
    // key, which does not move the focus, still takes it.
    connect(m_cbConnector, &QComboBox::activated, this, [this] { OnKillFocusConnector(); });
}

void CCommPage::LoadFrom(const CCommParameter& comm)
{
    m_strConnector = comm.GetConnector();
    m_nConnectorIndex = comm.m_nPort;
    m_nDataBitsIndex = comm.m_nDataBits - 5;
    m_nStopBitsIndex = comm.m_nStopBits - 1;
    m_nFlowIndex = comm.m_nFlowControl;
    if (int i = IndexIn(kBaudRates, comm.m_nBaudRate); i >= 0)
        m_nBaudIndex = i;
    if (comm.m_nParity > 0 && comm.m_nParity < 128) {
        if (int i = IndexIn(kParities, static_cast<char>(comm.m_nParity)); i >= 0)
            m_nParityIndex = i;
    }
}

void CCommPage::WriteTo(CCommParameter& comm)
{
    m_nConnectorIndex = -1;
    comm.SetConnector(m_strConnector);
    comm.m_nPort = -1;
    if (m_nDataBitsIndex >= 0)
        comm.m_nDataBits = m_nDataBitsIndex + 5;
    if (m_nStopBitsIndex >= 0)
        comm.m_nStopBits = m_nStopBitsIndex + 1;
    if (m_nFlowIndex >= 0)
        comm.m_nFlowControl = m_nFlowIndex;
    if (m_nBaudIndex >= 0 && m_nBaudIndex < static_cast<int>(kBaudRates.size()))
        comm.m_nBaudRate = kBaudRates[static_cast<std::size_t>(m_nBaudIndex)];
    if (m_nParityIndex >= 0 && m_nParityIndex < static_cast<int>(kParities.size()))
        comm.m_nParity = static_cast<signed char>(kParities[static_cast<std::size_t>(m_nParityIndex)]);
}

void CCommPage::DoDataExchange(CDataExchange& dx)
{
    dx.Radio(kFirstBaudId, m_nBaudIndex);
    dx.Radio(kFirstDataBitsId, m_nDataBitsIndex);
    dx.Radio(kFirstParityId, m_nParityIndex);
    dx.Radio(kFirstStopBitsId, m_nStopBitsIndex);
    dx.Radio(kFirstFlowId, m_nFlowIndex);
    if (dx.SaveAndValidate())
        m_nConnectorIndex = m_cbConnector->currentIndex();
}

CStringArray CCommPage::ConnectorEntries()
{
    CStringArray entries { "None" };
    for (const CString& serial : ListFtdiSerialNumbers()) {
        if (serial.find("QZ") != CString::npos)
            entries.push_back(serial);
    }
    for (const CString& device : CComm::ListSerialDevices())
        entries.push_back(device);
    char name[8];
    for (int n = 1; n <= kComPortCount; ++n) {
        std::snprintf(name, sizeof name, "COM%d", n);
        entries.push_back(name);
    }
    return entries;
}

int CCommPage::FindConnector(const CStringArray& entries, const CString& connector)
{
    // A device path must be the entry itself: /dev/ttyUSB1 is contained in /dev/ttyUSB10.
    const bool path = !connector.empty() && connector.front() == '/';
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (path ? entries[i] == connector : entries[i].find(connector) != CString::npos)
            return static_cast<int>(i);
    }
    return -1;
}

bool CCommPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    CStringArray entries = ConnectorEntries();
    if (!m_bAddNone)
        entries.erase(entries.begin());
    else
        entries.front() = m_strNone;
    int index = FindConnector(entries, m_strConnector);
    if (index < 0 && !m_strConnector.empty() && m_strConnector.front() == '/') {
        // An absent device keeps its own entry, among the devices.
        auto com = std::find(entries.begin(), entries.end(), CString(kFirstComEntry));
        index = static_cast<int>(com - entries.begin());
        entries.insert(com, m_strConnector);
    }
    m_cbConnector->clear();
    for (const CString& entry : entries)
        m_cbConnector->addItem(Cp1252ToQString(entry));
    m_nConnectorIndex = index;
    m_cbConnector->setCurrentIndex(index >= 0 ? index : 0);
    return true;
}

bool CCommPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cbConnector && event->type() == QEvent::FocusOut)
        OnKillFocusConnector();
    return CPropertyPage::eventFilter(watched, event);
}

void CCommPage::OnKillFocusConnector()
{
    if (m_cbConnector->currentIndex() >= 0)
        m_strConnector = QStringToCp1252(m_cbConnector->currentText());
}
