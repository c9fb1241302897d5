// The Communication page: its radio groups, the tables between buttons and record values, and the
// connector list.
#include "editors/CCommPage.h"

#include "comm/CComm.h"
#include "comm/FtdiDevices.h"
#include "editors/CDataExchange.h"
#include "editors/ConnectorInfo.h"
#include "session/Cp1252Text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

// ConnectorEntries lists COM1 up to this number. The longest name, "COM255", takes seven bytes
// with its terminator and fits the eight-byte buffer there; a larger count has to keep fitting.
constexpr int kComPortCount = 255;
// Baud buttons in the first column of their group; the rest stand in the second.
constexpr int kBaudRowsPerColumn = 8;

// A group of radio buttons with the ids `ids`, in columns of `rows` buttons.
QGroupBox* RadioBox(CPropertyPage* page, const QString& title, const std::vector<int>& ids,
    const QStringList& texts, std::vector<QRadioButton*>& buttons, int rows)
{
    // The box is a child of the page and each button a child of the box, so Qt deletes them;
    // `buttons` only borrows the pointers. `ids` must have at least as many entries as `texts`,
    // since it is indexed without a check.
    auto* group = new QGroupBox(title, page);
    auto* layout = new QGridLayout(group);
    buttons.clear();
    for (int i = 0; i < texts.size(); ++i) {
        auto* button = new QRadioButton(texts[i], group);
        button->setObjectName(QString::number(ids[static_cast<std::size_t>(i)]));
        // Fills downwards first: with eight rows, button 7 lands in row 7 of column 0 and button 8
        // in row 0 of column 1.
        layout->addWidget(button, i % rows, i / rows);
        buttons.push_back(button);
    }
    return group;
}

QGroupBox* RadioBox(CPropertyPage* page, const QString& title, int firstId, const QStringList& texts,
    std::vector<QRadioButton*>& buttons)
{
    // Ids run on from firstId and all buttons share one column. An empty `texts` gives zero rows,
    // but the loop that divides by it then never runs.
    std::vector<int> ids;
    for (int i = 0; i < texts.size(); ++i)
        ids.push_back(firstId + i);
    return RadioBox(page, title, ids, texts, buttons, static_cast<int>(texts.size()));
}

// The open list shows what identifies a device after its name; the edit part shows the name alone,
// which is what is stored.
class ConnectorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // Only the text drawn for a list row is extended. The item's own text stays the bare name,
        // so currentText() still yields what gets stored. The identity is the tooltip that
        // OnInitDialog sets; rows without one are drawn unchanged.
        QStyledItemDelegate::initStyleOption(option, index);
        const QString identity = index.data(Qt::ToolTipRole).toString();
        if (!identity.isEmpty())
            option->text += QStringLiteral("   (") + identity + QLatin1Char(')');
    }
};

template <class Table, class Value> int IndexIn(const Table& table, Value value)
{
    // The first match wins, and -1 means the value is not in the table, which WriteTo later takes
    // as "leave the record alone".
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
    // Shared by all the groups below: RadioBox empties it on each call, so its buttons must go
    // into their radio group before the next box is built.
    std::vector<QRadioButton*> b;
    auto* layout = new QGridLayout(this);

    QStringList rates;
    std::vector<int> baudIds;
    for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
        rates << QString::number(kBaudRates[i]);
        // The ids have a gap because 3012 already belongs to the data bits. With 15 rates and 3
        // fast ids, indexes 0 to 11 become 3000 to 3011, and index 12 (230400) takes
        // kFastBaudIds[0], 3086.
        baudIds.push_back(i < kBaudRates.size() - kFastBaudIds.size()
                ? kFirstBaudId + static_cast<int>(i)
                : kFastBaudIds[i - (kBaudRates.size() - kFastBaudIds.size())]);
    }
    auto* baud = RadioBox(this, QStringLiteral("&Baud Rate"), baudIds, rates, b, kBaudRowsPerColumn);
    auto* baudGroup = AddRadioGroup(kFirstBaudId, {});
    // The group id of each button is its index in kBaudRates, not its dialog id, because LoadFrom
    // and WriteTo use m_nBaudIndex as a position in that table.
    for (std::size_t i = 0; i < b.size(); ++i)
        baudGroup->addButton(b[i], static_cast<int>(i));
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
    // Hidden rather than left out, so flow value 3, which a record may hold, still has a button at
    // index 3 of the group.
    b[3]->setVisible(false);
    layout->addWidget(flow, 1, 2);

    m_cbConnector = new QComboBox(this);
    m_cbConnector->setObjectName(QString::number(kConnectorId));
    m_cbConnector->setEditable(true);
    // Typed text must not become a new list row, as the rows are meant to match ConnectorEntries.
    m_cbConnector->setInsertPolicy(QComboBox::NoInsert);
    // What is typed stays as typed: /dev/ttyUSB is not completed to /dev/ttyUSB0.
    m_cbConnector->setCompleter(nullptr);
    m_cbConnector->setItemDelegate(new ConnectorItemDelegate(m_cbConnector));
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
    // Older drivers wrote "COM1:"; the port is the same.
    m_strConnector = NormalisedConnector(comm.GetConnector());
    // A connector that comes with the record counts as confirmed, so leaving the page unchanged
    // raises no warning.
    m_strConfirmedConnector = m_strConnector;
    m_nConnectorIndex = comm.m_nPort;
    // Indexes are offsets from the lowest choice: 8 data bits give index 3, and 1 stop bit gives
    // index 0.
    m_nDataBitsIndex = comm.m_nDataBits - 5;
    m_nStopBitsIndex = comm.m_nStopBits - 1;
    m_nFlowIndex = comm.m_nFlowControl;
    // A rate outside the table leaves the index as it was, -1 on a new page, and WriteTo then
    // keeps the record's rate.
    if (int i = IndexIn(kBaudRates, comm.m_nBaudRate); i >= 0)
        m_nBaudIndex = i;
    // Only 1 to 127 is looked up, so the cast to char cannot turn another number into a parity
    // letter.
    if (comm.m_nParity > 0 && comm.m_nParity < 128) {
        if (int i = IndexIn(kParities, static_cast<char>(comm.m_nParity)); i >= 0)
            m_nParityIndex = i;
    }
}

void CCommPage::WriteTo(CCommParameter& comm)
{
    // The connector is stored by name alone. Both the page's index and the record's port number
    // are reset to -1, because a list position changes with the devices plugged in.
    m_nConnectorIndex = -1;
    comm.SetConnector(m_strConnector);
    comm.m_nPort = -1;
    if (m_nDataBitsIndex >= 0)
        comm.m_nDataBits = m_nDataBitsIndex + 5;
    if (m_nStopBitsIndex >= 0)
        comm.m_nStopBits = m_nStopBitsIndex + 1;
    if (m_nFlowIndex >= 0)
        comm.m_nFlowControl = m_nFlowIndex;
    // The upper bound guards the table access as well as skipping an unset index.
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
    // The text is taken only if it differs from what OnInitDialog showed. An empty connector shown
    // as "None" therefore stays empty here.
    if (dx.SaveAndValidate()) {
        m_nConnectorIndex = m_cbConnector->currentIndex();
        // Typed and confirmed with the Enter key, which leaves the focus in the box.
        if (m_cbConnector->currentText().trimmed() != Cp1252ToQString(m_strShownConnector))
            OnKillFocusConnector();
    }
}

CStringArray CCommPage::ConnectorEntries()
{
    // "None" must stay first: OnInitDialog removes or renames the front entry without looking at
    // it.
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
    // An empty connector selects the first entry; only an empty list gives -1 for it.
    if (connector.empty())
        return entries.empty() ? -1 : 0;
    const auto found = std::find(entries.begin(), entries.end(), connector);
    return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

bool CCommPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    CStringArray entries = ConnectorEntries();
    // The list is adjusted before the search, so that the index found is also the row in the box.
    if (!m_bAddNone)
        entries.erase(entries.begin());
    else
        entries.front() = m_strNone;
    const int index = FindConnector(entries, m_strConnector);
    m_cbConnector->clear();
    for (const CString& entry : entries) {
        m_cbConnector->addItem(Cp1252ToQString(entry));
        if (const CString identity = DeviceIdentityText(entry); !identity.empty())
            m_cbConnector->setItemData(
                m_cbConnector->count() - 1, Cp1252ToQString(identity), Qt::ToolTipRole);
    }
    m_nConnectorIndex = index;
    // Selecting -1 clears the edit text, so the typed connector has to be put in afterwards.
    m_cbConnector->setCurrentIndex(index);
    if (index < 0)
        m_cbConnector->setEditText(Cp1252ToQString(m_strConnector));
    // Read back from the box instead of copied from m_strConnector, as the two can differ, for
    // instance "None" against an empty connector. DoDataExchange compares against this text.
    m_strShownConnector = QStringToCp1252(m_cbConnector->currentText());
    return true;
}

bool CCommPage::OnKillActive()
{
    // The base call comes first, since the question has to be about the text now in the box; if it
    // fails, nothing is asked.
    return CPropertyPage::OnKillActive() && ConfirmConnector();
}

bool CCommPage::ConfirmConnector()
{
    // Asks once per connector: a kept or unobjectionable name is remembered below. After No it is
    // not, so the next attempt to leave asks again.
    if (m_strConnector == m_strConfirmedConnector)
        return true;
    const CString problem = ConnectorProblem(m_strConnector);
    if (!problem.empty()) {
        const auto answer = QMessageBox::warning(this, QApplication::applicationDisplayName(),
            Cp1252ToQString(problem)
                + QStringLiteral(
                    "\n\nKeep it as the connector? A device that is unplugged now can be set all "
                    "the same."),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            // The message box had the focus; the page's window takes it back for the box.
            window()->activateWindow();
            m_cbConnector->setFocus(Qt::OtherFocusReason);
            m_cbConnector->lineEdit()->selectAll();
            return false;
        }
    }
    m_strConfirmedConnector = m_strConnector;
    return true;
}

bool CCommPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cbConnector && event->type() == QEvent::FocusOut)
        OnKillFocusConnector();
    // The event is passed on, so the combo box still does its own focus handling.
    return CPropertyPage::eventFilter(watched, event);
}

void CCommPage::OnKillFocusConnector()
{
    // Surrounding blanks are dropped, so " COM3 " is stored as "COM3". Nothing is checked here;
    // ConfirmConnector does that when the page is left.
    m_strConnector = QStringToCp1252(m_cbConnector->currentText().trimmed());
}
