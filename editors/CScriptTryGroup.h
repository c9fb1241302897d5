// CScriptTryGroup: the "Try a received line" group of the Script page. The user types or pastes a
// received line in control-code notation; the group shows the input string it selects, the output
// string after every command of that input string's sequence and the worksheet cells of the result,
// computed by the script calls of the receive pipeline (TryReceivedLine). A failing command shows its
// error in its row.
#pragma once

#include "script/ScriptTrial.h"

#include <QGroupBox>

#include <functional>

class CScript;
class QLabel;
class QLineEdit;
class QTableWidget;

class CScriptTryGroup : public QGroupBox {
    Q_OBJECT
public:
    // `fill` sets up a script from the page's current state.
    explicit CScriptTryGroup(std::function<void(CScript&)> fill, QWidget* parent = nullptr);

    // Runs the line again over the page's current script.
    void Refresh();

    QLineEdit* LineEdit() const { return m_pLine; }
    const ScriptTrial& Result() const { return m_trial; }

private:
    void Show();

    std::function<void(CScript&)> m_fill;
    QLineEdit* m_pLine;
    QLabel* m_pStatus;
    QTableWidget* m_pSteps;
    QTableWidget* m_pCells;
    ScriptTrial m_trial;
};
