// The main frame's driver commands, in the menus of every window: Add / Modify Instrument and Add / Modify
// Terminal with their remembered pages and save dialogs.
#include "app/CMainFrame.h"
#include "editors/DriverCommands.h"
#include "records/DriverDirectory.h"
#include "res/Strings.h"
#include "session/CommandIds.h"
#include "session/Cp1252Text.h"
#include "session/FileDialogFilter.h"
#include "session/SystemText.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace {

// The page at which the next Modify Instrument or Modify Terminal sheet opens, for this run.
int g_nInstrumentSheetPage = 0;
int g_nTerminalSheetPage = 0;

std::string EncodedPath(const QString& path)
{
    return QStringToSystem(path);
}

} // namespace

void CMainFrame::AddDriverCommandItems(MenuSet& set, QMenu* connectMenu, QMenu* terminalMenu)
{
    connectMenu->addAction(
        MakeAction(&set, cmd::kAddInstrument, QStringLiteral("&Add Instrument..."), connectMenu));
    connectMenu->addAction(
        MakeAction(&set, cmd::kModifyInstrument, QStringLiteral("&Modify Instrument"), connectMenu));
    terminalMenu->addAction(
        MakeAction(&set, cmd::kAddTerminal, QStringLiteral("&Add Terminal..."), terminalMenu));
    terminalMenu->addAction(
        MakeAction(&set, cmd::kModifyTerminal, QStringLiteral("&Modify Terminal..."), terminalMenu));
}

QString CMainFrame::ChooseSaveFile(unsigned filterId, const QString& title, const QString& suggestion)
{
    const QStringList parts = StringTableText(filterId).split(QLatin1Char('\n'));
    const QStringList filters = FileDialogFilters(parts.value(1));
    const QString dir = suggestion.isEmpty() ? SystemToQString(DriverDirectory()) : suggestion;
    if (m_chooseFile)
        return m_chooseFile(title, dir, filters.join(QStringLiteral(";;")));
    QFileDialog dialog(this, title, dir);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The driver commands ask before a driver is replaced, saying where its old bytes are kept.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(parts.value(0) == QLatin1String("*") ? QString() : parts.value(0));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

void CMainFrame::OnDriverCommand(unsigned id)
{
    const bool instrument = id == cmd::kAddInstrument || id == cmd::kModifyInstrument;
    const unsigned filter = instrument ? strid::kInstrumentDriverFilter : strid::kTerminalDriverFilter;
    // Another file name after a failed write, or the file of Add Terminal.
    const SavePathChooser chooseSave
        = [this, filter](QWidget*, const std::string& suggestion) -> std::optional<std::string> {
        const QString path
            = ChooseSaveFile(filter, QStringLiteral("Save Driver As"), SystemToQString(suggestion));
        if (path.isEmpty())
            return std::nullopt;
        return EncodedPath(path);
    };
    DriverCommandResult result;
    switch (id) {
    case cmd::kAddInstrument:
        result = AddInstrument(this, chooseSave);
        break;
    case cmd::kAddTerminal:
        result = AddTerminal(this, chooseSave);
        break;
    case cmd::kModifyInstrument:
    case cmd::kModifyTerminal: {
        const QString path = ChooseOpenFile(
            filter, instrument ? QStringLiteral("Modify Instrument") : QStringLiteral("Modify Terminal"));
        if (path.isEmpty())
            return;
        result = instrument ? ModifyInstrument(this, EncodedPath(path), g_nInstrumentSheetPage, chooseSave)
                            : ModifyTerminal(this, EncodedPath(path), g_nTerminalSheetPage, chooseSave);
        break;
    }
    default:
        return;
    }
    if (!result.status.isEmpty())
        SetPaneText(kMessagePane, result.status);
}
