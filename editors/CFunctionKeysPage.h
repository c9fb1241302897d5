// CFunctionKeysPage: the "Function Keys" page (dialog 207): name and command of F1 to F8 and the Show
// Keys flag. Commands are shown and edited in control-code notation and stored raw; the Control Codes
// list appends a code to the command edit that had the focus last.
#pragma once

#include "editors/CPropertyPage.h"
#include "records/CFunctionKeysParameter.h"

#include <array>

class QLineEdit;
class QListWidget;

class CFunctionKeysPage : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 207;
    static constexpr int kFirstNameId = 3061;
    static constexpr int kFirstCommandId = 3069;
    static constexpr int kShowKeysId = 3077;
    static constexpr int kControlCodesId = 3042;
    static constexpr int kAddId = 3039;
    static constexpr int kKeys = CFunctionKeysParameter::kKeyCount;

    explicit CFunctionKeysPage(QWidget* parent = nullptr);

    void LoadFrom(const CFunctionKeysParameter& keys);
    // Both lists must hold eight entries (the callers pad them); CInvalidArgException otherwise.
    void WriteTo(CFunctionKeysParameter& keys) const;

    std::array<CString, kKeys> m_strNames;
    std::array<CString, kKeys> m_strCommands; // control-code notation
    BOOL m_bShowKeys = FALSE;
    CString m_strControlCode;
    // The command edit that lost the focus last, or 0.
    int m_nInsertTarget = 0;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInsertControlCode();

    std::array<QLineEdit*, kKeys> m_pCommands {};
    QListWidget* m_pControlCodes;
};
