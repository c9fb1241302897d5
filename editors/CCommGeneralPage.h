// CCommGeneralPage: the "General" page (dialog 204) of instrument drivers: the driver's name, its file
// name (proposed as the name plus ".tbb" whenever the name changes) and the worksheet flag. A read-only
// page (Options of a connected window) keeps name and file name fixed.
#pragma once

#include "editors/CPropertyPage.h"
#include "records/CDriverParameter.h"

class QCheckBox;
class QLineEdit;

class CCommGeneralPage : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 204;
    static constexpr int kFileNameId = 3044;
    static constexpr int kNameId = 3043;
    static constexpr int kExcelId = 3078;

    explicit CCommGeneralPage(BOOL readOnly = FALSE, QWidget* parent = nullptr);

    void LoadFrom(const CDriverParameter& driver);
    void WriteTo(CDriverParameter& driver) const;

    CString m_strFileName;
    CString m_strName;
    BOOL m_bExcel = FALSE;
    const BOOL m_bReadOnly;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnChangeName();

    QLineEdit* m_pName;
    QLineEdit* m_pFileName;
    QCheckBox* m_pExcel;
    bool m_bTransferring = false;
};
