// The General page: its controls, the name -> file name rule and the read-only state.
#include "editors/CCommGeneralPage.h"

#include "editors/CDataExchange.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Adding the edit to the form makes the new group its parent, although the caller created it with
// the page as parent.
QGroupBox* EditGroup(QWidget* parent, const QString& title, const QString& label, QLineEdit* edit)
{
    auto* group = new QGroupBox(title, parent);
    auto* form = new QFormLayout(group);
    auto* text = new QLabel(label, group);
    text->setBuddy(edit);
    form->addRow(text, edit);
    return group;
}

} // namespace

CCommGeneralPage::CCommGeneralPage(BOOL readOnly, QWidget* parent)
    : CPropertyPage(kDialogId, QStringLiteral("General"), parent)
    , m_bReadOnly(readOnly)
{
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QString::number(kNameId));
    m_pFileName = new QLineEdit(this);
    m_pFileName->setObjectName(QString::number(kFileNameId));
    m_pExcel = new QCheckBox(QStringLiteral("Use Excel OLE &Automation"), this);
    m_pExcel->setObjectName(QString::number(kExcelId));

    auto* excel = new QGroupBox(QStringLiteral("Excel OLE Automation"), this);
    (new QVBoxLayout(excel))->addWidget(m_pExcel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        EditGroup(this, QStringLiteral("Driver information"), QStringLiteral("&Name:"), m_pName));
    layout->addWidget(EditGroup(this, QStringLiteral("File"), QStringLiteral("&Filename:"), m_pFileName));
    layout->addWidget(excel);
    layout->addStretch(1);

    // textChanged also fires when the program sets the text, which is why OnChangeName has to tell
    // its own transfers from typing.
    connect(m_pName, &QLineEdit::textChanged, this, [this] { OnChangeName(); });
}

void CCommGeneralPage::LoadFrom(const CDriverParameter& driver)
{
    m_strFileName = driver.m_strFileName;
    m_strName = driver.m_strName;
    m_bExcel = driver.m_bExcel;
}

// Copies the members, not the controls, so the edits must have been transferred by a saving
// exchange before this runs.
void CCommGeneralPage::WriteTo(CDriverParameter& driver) const
{
    driver.m_strFileName = m_strFileName;
    driver.m_strName = m_strName;
    driver.m_bExcel = m_bExcel;
}

void CCommGeneralPage::DoDataExchange(CDataExchange& dx)
{
    // The page's own transfers into the controls are no change of the name.
    const bool transferring = m_bTransferring;
    // Without the flag, filling the Name edit would run OnChangeName and replace a loaded file
    // name such as "old.tbb" by the name plus ".tbb". The previous value is put back at the end,
    // so an exchange nested in another does not clear the outer one's flag.
    m_bTransferring = true;
    dx.Text(kFileNameId, m_strFileName);
    dx.Text(kNameId, m_strName);
    dx.Check(kExcelId, m_bExcel);
    m_bTransferring = transferring;
}

bool CCommGeneralPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The worksheet check box stays enabled on a read-only page.
    if (m_bReadOnly) {
        m_pName->setEnabled(false);
        m_pFileName->setEnabled(false);
    }
    return true;
}

void CCommGeneralPage::OnChangeName()
{
    if (m_bTransferring || !IsInitialised())
        return;
    // Only the Filename edit is refilled, so the caret stays where the user types in the Name edit.
    UpdateData(true);
    // "Meter" gives "Meter.tbb". Each change of the name replaces a file name typed by hand, and
    // an empty name leaves just ".tbb".
    m_strFileName = m_strName + ".tbb";
    m_bTransferring = true;
    CDataExchange dx(*this, false);
    dx.Text(kFileNameId, m_strFileName);
    m_bTransferring = false;
}
