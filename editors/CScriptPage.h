// CScriptPage: the "Script Language" page (dialog 203) of instrument drivers: the registered input
// strings, the command sequence of each, the registered-input-strings flag and the end-of-string text.
// It lists the eight commands with their syntax and description, puts a command's example into the
// command edit with its arguments selected, inserts control codes, and previews the output string
// that the sequence makes of a received string. Below the page's own controls, "Try a received line"
// shows what a connected window would make of a line; the Output String previews the same received
// text when that line selects the input string shown (else the input string itself, decoded).
//
// The page works on its own copies of the input strings and sequences; the script changes only when
// the caller writes the page back after OK. Cancel drops the copies.
//
// Errors: a command that raises CInvalidArgException in the preview of a choice or an Apply shows a
// message box and leaves the preview as the error left it.
#pragma once

#include "editors/CPropertyPage.h"
#include "script/CScript.h"

class CCloseUpComboBox;
class CScriptTryGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CScriptPage : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 203;
    static constexpr int kInputStringId = 3033;
    static constexpr int kOutputStringId = 3034;
    static constexpr int kCommandsId = 3035;
    static constexpr int kSequenceId = 3036;
    static constexpr int kSyntaxId = 3037;
    static constexpr int kDescriptionId = 3038;
    static constexpr int kAddId = 3039;
    static constexpr int kRemoveId = 3040;
    static constexpr int kCommandEditId = 3041;
    static constexpr int kControlCodesId = 3042;
    static constexpr int kRegisteredId = 3045;
    static constexpr int kEndOfStringId = 3046;

    using Sequence = CScriptRecord::Sequence;

    explicit CScriptPage(QWidget* parent = nullptr);

    // Appends the script's input strings and copies of its sequences; copies the flag and the text.
    void LoadFrom(const CScriptRecord& script);
    // Replaces the script's input strings and sequences by the page's (which pass to the script).
    void WriteTo(CScriptRecord& script);

    bool OnApply() override;
    void OnCancel() override;

    CScriptTryGroup* TryGroup() const { return m_pTry; }
    bool IsPending() const { return m_bPending; }

    // Fields bound to the controls.
    int m_nInputIndex = -1;
    CString m_strOutput;
    int m_nCommandIndex = -1;
    int m_nSequenceIndex = -1;
    CString m_strSyntax;
    CString m_strDescription;
    CString m_strCommand;
    CString m_strControlCode;
    BOOL m_bRegisteredInputStrings = FALSE;
    CString m_strEndOfString;

    // The page's own lists.
    CStringArray m_arrInputStrings;
    std::vector<Sequence> m_arrSequences;
    CStringArray m_arrCommandNames;

    // Focus tracking (control ids, 0 for none).
    int m_nLastControl = 0;
    int m_nTextTarget = 0;
    int m_nListTarget = 0;
    int m_nShownInput = -1;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnFocusIn(int id);
    void OnFocusOut(int id);

    void ApplyPending();
    void RegisterTypedInputString();
    void ChooseInputString();
    // The Output String: the shown input string's sequence run on the trial line's received text when
    // that line selects the input string, else on the input string itself (decoded). A failing
    // command leaves the output as it was before it and, with `reportError`, says so in a message box.
    void ShowPreview(bool reportError);
    void ShowSyntaxAndDescription(int command);
    void Add();
    void EditSequenceEntry();
    void Remove();

    int SelectedInputIndex() const;
    // The sequence of input string `index`, made when it has none yet; `made` tells whether it was.
    Sequence& EnsureSequence(int index, bool& made);
    Sequence ShownSequence() const;
    void FillCommands();
    void FillInputStrings();
    void FillSequence(int index);
    void SelectSequenceEntry(int row);
    void SetOutput(const CString& output);
    void SetPending(bool pending);
    void SelectArguments(const QString& text);
    void FillTrialScript(CScript& script) const;
    void RefreshTrial();

    CCloseUpComboBox* m_pInput;
    QLineEdit* m_pOutput;
    QListWidget* m_pCommands;
    QListWidget* m_pSequence;
    QLabel* m_pSyntax;
    QLabel* m_pDescription;
    QPushButton* m_pAdd;
    QPushButton* m_pRemove;
    QLineEdit* m_pCommand;
    QListWidget* m_pControlCodes;
    QCheckBox* m_pRegistered;
    QLineEdit* m_pEndOfString;
    CScriptTryGroup* m_pTry;

    CScript m_evaluator; // runs the preview's commands
    bool m_bPending = false;
    bool m_bFilling = false; // selections the page makes itself are no user's choice
    // The command edit's selection when it lost the focus, where an inserted control code goes.
    int m_nCommandSelStart = 0;
    int m_nCommandSelLength = 0;
};
