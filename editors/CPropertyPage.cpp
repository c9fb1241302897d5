// The page side of the sheet: initialisation on first show, data transfer and the changed state.
#include "editors/CPropertyPage.h"

#include "editors/CDataExchange.h"

#include <QAbstractButton>
#include <QButtonGroup>

// Gives a page its life cycle: the first OnSetActive loads the controls from the fields, and
// OnKillActive reads them back and may refuse. Both go through UpdateData, which hands a new
// CDataExchange to the derived page's DoDataExchange. That object finds its targets with Control
// and RadioGroup, so a control needs its id as object name and a radio group has to be registered
// with AddRadioGroup first.
CPropertyPage::CPropertyPage(int dialogId, const QString& caption, QWidget* parent)
    : QWidget(parent)
    , m_nDialogId(dialogId)
    , m_strCaption(caption)
{
    setObjectName(QString::number(dialogId));
    setAccessibleName(caption);
}

bool CPropertyPage::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

bool CPropertyPage::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool CPropertyPage::OnSetActive()
{
    if (!m_bInitialised) {
        // Raised first, so the page already counts as initialised while OnInitDialog runs.
        m_bInitialised = true;
        OnInitDialog();
    }
    return true;
}

bool CPropertyPage::OnKillActive()
{
    return UpdateData(true);
}

bool CPropertyPage::OnApply()
{
    return true;
}

void CPropertyPage::OnCancel() { }

void CPropertyPage::SetModified(bool changed)
{
    if (m_bModified == changed)
        return;
    // Stored before the signal, because the sheet's slot reads IsModified.
    m_bModified = changed;
    emit ModifiedChanged(changed);
}

QWidget* CPropertyPage::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

QButtonGroup* CPropertyPage::RadioGroup(int firstId) const
{
    auto it = m_radioGroups.find(firstId);
    return it == m_radioGroups.end() ? nullptr : it->second;
}

QButtonGroup* CPropertyPage::AddRadioGroup(int firstId, std::initializer_list<QAbstractButton*> buttons)
{
    auto* group = new QButtonGroup(this);
    int i = 0;
    for (QAbstractButton* button : buttons)
        group->addButton(button, i++);
    m_radioGroups[firstId] = group;
    return group;
}
