// The sheet: tabs, the three buttons, and the page notifications in the framework's order.
#include "editors/CPropSheet.h"

#include "editors/CPropertyPage.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

CPropSheet::CPropSheet(const QString& caption, QWidget* parent, int selectPage)
    : QDialog(parent)
    , m_nStartPage(selectPage)
{
    setWindowTitle(caption);
    setModal(true);
    m_pTabs = new QTabWidget(this);
    auto* buttons = new QDialogButtonBox(this);
    m_pOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_pCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_pApply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::ApplyRole);
    m_pOk->setObjectName(QStringLiteral("1"));
    m_pCancel->setObjectName(QStringLiteral("2"));
    m_pApply->setObjectName(QStringLiteral("12321"));
    m_pOk->setDefault(true);
    m_pApply->setEnabled(false);
    connect(m_pOk, &QPushButton::clicked, this, &CPropSheet::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CPropSheet::reject);
    connect(m_pApply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(m_pTabs, &QTabWidget::currentChanged, this, &CPropSheet::OnTabChanged);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addWidget(buttons);
}

void CPropSheet::AddPage(CPropertyPage* page)
{
    m_pages.push_back(page);
    {
        // Adding the first tab makes it current; the page is activated when the sheet is shown.
        QSignalBlocker block(m_pTabs);
        m_pTabs->addTab(page, page->Caption());
    }
    connect(page, &CPropertyPage::ModifiedChanged, this, &CPropSheet::UpdateApplyButton);
}

CPropertyPage* CPropSheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

int CPropSheet::GetActiveIndex() const
{
    return m_nShownIndex >= 0 ? m_nShownIndex : m_pTabs->currentIndex();
}

void CPropSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_nShownIndex >= 0 || m_pages.empty())
        return;
    const int start = m_nStartPage >= 0 && m_nStartPage < GetPageCount() ? m_nStartPage : 0;
    {
        QSignalBlocker block(m_pTabs);
        m_pTabs->setCurrentIndex(start);
    }
    m_nShownIndex = start;
    m_pages[static_cast<std::size_t>(start)]->OnSetActive();
}

bool CPropSheet::SetActivePage(int index)
{
    if (!GetPage(index))
        return false;
    if (m_nShownIndex < 0) {
        // Not shown yet: the page becomes the one the sheet opens at.
        m_nStartPage = index;
        QSignalBlocker block(m_pTabs);
        m_pTabs->setCurrentIndex(index);
        return true;
    }
    if (index == m_nShownIndex)
        return true;
    m_pTabs->setCurrentIndex(index);
    return m_nShownIndex == index;
}

void CPropSheet::OnTabChanged(int index)
{
    if (m_bSwitching || m_nShownIndex < 0 || index == m_nShownIndex)
        return;
    m_bSwitching = true;
    // The page that is left checks its values while it is still in front.
    {
        QSignalBlocker block(m_pTabs);
        m_pTabs->setCurrentIndex(m_nShownIndex);
    }
    if (GetPage(m_nShownIndex)->OnKillActive()) {
        {
            QSignalBlocker block(m_pTabs);
            m_pTabs->setCurrentIndex(index);
        }
        m_nShownIndex = index;
        GetPage(index)->OnSetActive();
    }
    m_bSwitching = false;
}

bool CPropSheet::Apply()
{
    if (CPropertyPage* active = GetPage(m_nShownIndex); active && !active->OnKillActive())
        return false;
    // A page that still has something to apply after its OnApply marks itself changed again there.
    for (CPropertyPage* page : m_pages) {
        page->SetModified(false);
        if (page->IsInitialised() && !page->OnApply())
            return false;
    }
    return true;
}

void CPropSheet::accept()
{
    if (Apply())
        QDialog::accept();
}

void CPropSheet::reject()
{
    for (CPropertyPage* page : m_pages) {
        if (page->IsInitialised())
            page->OnCancel();
    }
    QDialog::reject();
}

void CPropSheet::done(int result)
{
    // The sheet's window goes away here, whichever way it was closed.
    m_nLastActivePage = GetActiveIndex();
    QDialog::done(result);
}

void CPropSheet::UpdateApplyButton()
{
    bool changed = false;
    for (CPropertyPage* page : m_pages)
        changed = changed || page->IsModified();
    m_pApply->setEnabled(changed);
}
