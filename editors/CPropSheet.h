// CPropSheet: the modal property sheet in which drivers are edited: a tab per page, OK, Cancel and
// Apply. Changing the tab first lets the page that is left check its values; a refused value keeps
// that page in front. OK checks the page in front, applies every page that was shown and closes;
// Cancel tells every shown page and closes. The sheet owns its pages.
#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

class CPropertyPage;
class QPushButton;
class QTabWidget;

class CPropSheet : public QDialog {
    Q_OBJECT
public:
    // `selectPage` is the page shown first; an index outside the pages shows the first.
    CPropSheet(const QString& caption, QWidget* parent = nullptr, int selectPage = 0);

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const;
    // Shows another page as a tab click would; false when the page in front refused to be left.
    bool SetActivePage(int index);

    int DoModal() { return exec(); }

    // Apply: the page in front checks its values, then every shown page applies; false when a page
    // refused. The changed state of each page is cleared before it applies.
    bool Apply();

    QTabWidget* Tabs() const { return m_pTabs; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }
    QPushButton* ApplyButton() const { return m_pApply; }

    // Index of the page that was in front when the sheet closed; 0 until then.
    std::int32_t m_nLastActivePage = 0;

    void accept() override;
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnTabChanged(int index);
    void UpdateApplyButton();

    QTabWidget* m_pTabs;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
    QPushButton* m_pApply;
    std::vector<CPropertyPage*> m_pages;
    int m_nStartPage;
    int m_nShownIndex = -1;
    bool m_bSwitching = false;
};
