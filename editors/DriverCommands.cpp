// The driver commands: records, sheet, and the write (session/DriverWriteBack).
#include "editors/DriverCommands.h"

#include "editors/CInstrumentSheet.h"
#include "editors/CTerminalSheet.h"
#include "records/DriverDirectory.h"
#include "records/DriverFiles.h"
#include "session/SystemText.h"

#include <QApplication>
#include <QMessageBox>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// The Add commands ask before a driver that is there is replaced, and keep what it held as NAME.bak once
// the user agreed, as a damaged driver is kept before Modify replaces it.
class ReplaceGuard {
public:
    explicit ReplaceGuard(QWidget* parent)
        : m_pParent(parent)
    {
    }

    // True when no file is at `path`, or the user agreed to replace it.
    bool MayWrite(const std::string& path)
    {
        // The error_code overloads keep these checks from throwing. A path that cannot be looked
        // at goes on to the write without a question, as a directory does.
        std::error_code ec;
        if (!fs::exists(path, ec) || fs::is_directory(path, ec))
            return true;
        const QString name = SystemToQString(fs::path(path).filename().string());
        const auto answer = QMessageBox::question(m_pParent, QApplication::applicationDisplayName(),
            QStringLiteral("%1 already exists (%2).\nReplace it? The driver it holds is kept as %1.bak.")
                .arg(name, SystemToQString(path)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
        // Kept by the exact text of the path; the guarded writer finds the agreement only when it
        // is given the same spelling.
        m_agreed.insert(path);
        return true;
    }
    // `choose`, asked again while the user does not want to replace what was chosen.
    SavePathChooser Guarded(const SavePathChooser& choose)
    {
        // The function returned holds a pointer to this guard and a copy of `choose`, so the guard
        // has to outlive it.
        return [this, choose](QWidget* parent, const std::string& suggestion) -> std::optional<std::string> {
            // Ends with a path that is free or agreed to, or with nothing when the user cancels or
            // no chooser was given. A path the user declines becomes the next suggestion, so the
            // dialog opens again at that name.
            for (std::string start = suggestion;;) {
                std::optional<std::string> path = choose ? choose(parent, start) : std::nullopt;
                if (!path || MayWrite(*path))
                    return path;
                start = *path;
            }
        };
    }
    // The write, with the bytes of the file agreed to be replaced kept first.
    DriverWriter Guarded(DriverWriter write)
    {
        // Holds a pointer to the guard as well. A path without an agreement goes straight to the
        // write.
        return [this, write](const std::string& path) {
            if (m_agreed.count(path) != 0) {
                std::string backup;
                // When the backup fails, its result is returned in place of the write's, and the
                // file there is not touched.
                if (DriverFileResult kept = KeepDriverBackup(path, backup); !kept)
                    return kept;
                // One agreement covers one backup. If the write then fails and the user picks the
                // same path again, the guarded chooser asks anew and a new agreement is entered.
                m_agreed.erase(path);
                m_strBackup = backup;
            }
            return write(path);
        };
    }
    // What the status says of the replaced driver.
    void Tell(DriverCommandResult& result) const
    {
        if (result.written && !m_strBackup.empty())
            result.status
                += QStringLiteral(" The driver it replaced is kept as %1.").arg(SystemToQString(m_strBackup));
    }

private:
    QWidget* m_pParent;
    // Paths the user agreed to replace and that have no backup yet: MayWrite adds them, the
    // guarded writer takes them out.
    std::set<std::string> m_agreed;
    std::string m_strBackup;
};

DriverWriter InstrumentWriter(const InstrumentRecords& records)
{
    // Captures the set of references itself by reference, so the InstrumentRecords passed in has
    // to live until the last attempt to write, not just the records behind it.
    return [&records](const std::string& target) {
        return WriteInstrumentDriver(
            target, records.driver, records.comm, records.terminal, records.keys, records.script);
    };
}

DriverWriter TerminalWriter(const TerminalRecords& records)
{
    return [&records](const std::string& target) {
        return WriteTerminalDriver(target, records.comm, records.terminal, records.keys);
    };
}

// For a user who confirmed the sheet but then chose no file. The confirmed flag and the status set
// it apart from the empty result of a cancelled sheet.
DriverCommandResult NotWritten()
{
    DriverCommandResult result;
    result.confirmed = true;
    result.status = QStringLiteral("Driver not written.");
    return result;
}

DriverCommandResult Confirmed(DriverWriteResult written)
{
    DriverCommandResult result;
    // Assigns only the base part of the result. The cast has to be to a reference; a cast to the
    // plain type would assign to a temporary and lose the outcome.
    static_cast<DriverWriteResult&>(result) = std::move(written);
    result.confirmed = true;
    return result;
}

} // namespace

DriverCommandResult SaveInstrumentDriver(QWidget* parent, const std::string& path,
    const InstrumentRecords& records, const std::string& damagedOriginal, const SavePathChooser& chooseOther)
{
    return Confirmed(WriteDriverFile(parent, path, damagedOriginal, chooseOther, InstrumentWriter(records)));
}

DriverCommandResult SaveTerminalDriver(QWidget* parent, const std::string& path,
    const TerminalRecords& records, const std::string& damagedOriginal, const SavePathChooser& chooseOther)
{
    return Confirmed(WriteDriverFile(parent, path, damagedOriginal, chooseOther, TerminalWriter(records)));
}

DriverCommandResult AddInstrument(QWidget* parent, const SavePathChooser& chooseOther)
{
    InstrumentDriver driver;
    int page = 0;
    if (!EditInstrumentRecords(parent, driver.Records(), page))
        return {};
    ReplaceGuard guard(parent);
    // Used both for a declined target and for another name after a failed write, so either way the
    // user is asked before an existing driver is replaced.
    const SavePathChooser chooseFree = guard.Guarded(chooseOther);
    std::string target = DriverPath(driver.driver.m_strFileName);
    // On No the chooser starts from the declined target. What it returns has already passed
    // MayWrite, so it is not checked a second time.
    if (!guard.MayWrite(target)) {
        const std::optional<std::string> other = chooseFree(parent, target);
        if (!other)
            return NotWritten();
        target = *other;
    }
    // A named local, because the writer refers to it during the write below; a temporary passed to
    // InstrumentWriter inside the guarded call would tie that to the end of the expression.
    const InstrumentRecords records = driver.Records();
    DriverCommandResult result = Confirmed(
        WriteDriverFile(parent, target, std::string(), chooseFree, guard.Guarded(InstrumentWriter(records))));
    guard.Tell(result);
    return result;
}

DriverCommandResult ModifyInstrument(
    QWidget* parent, const std::string& chosenPath, int& page, const SavePathChooser& chooseOther)
{
    InstrumentDriver driver;
    // The sheet opens whatever the read returns. The result is used again only to tell a damaged
    // file, whose path is then handed to the write so that its bytes are kept.
    const DriverFileResult read = ReadInstrumentDriver(
        chosenPath, driver.driver, driver.comm, driver.terminal, driver.keys, driver.script);
    if (!EditInstrumentRecords(parent, driver.Records(), page))
        return {};
    const std::string damaged = read.status == DriverFileStatus::Damaged ? chosenPath : std::string();
    // Saved under its recorded file name in the driver directory, wherever it was read from.
    const std::string target = DriverPath(driver.driver.m_strFileName);
    DriverCommandResult result = SaveInstrumentDriver(parent, target, driver.Records(), damaged, chooseOther);
    // Compares the path really written, not `target`, since the user may have chosen another name
    // after a failed write.
    if (result.written && !IsSameFile(result.path, chosenPath))
        result.status += QStringLiteral(" It was read from %1, which stays as it was.")
                             .arg(SystemToQString(chosenPath));
    return result;
}

DriverCommandResult AddTerminal(QWidget* parent, const SavePathChooser& chooseSavePath)
{
    TerminalDriver driver;
    int page = 0;
    if (!EditTerminalRecords(parent, driver.Records(), page))
        return {};
    ReplaceGuard guard(parent);
    const SavePathChooser chooseFree = guard.Guarded(chooseSavePath);
    // Terminal records hold no file name, so there is nothing to suggest. The chooser is also the
    // only source of a target here, and without a path nothing is written.
    const std::optional<std::string> path = chooseFree(parent, std::string());
    if (!path)
        return NotWritten();
    // Named for the same reason as in AddInstrument: the writer keeps a reference to it.
    const TerminalRecords records = driver.Records();
    DriverCommandResult result = Confirmed(
        WriteDriverFile(parent, *path, std::string(), chooseFree, guard.Guarded(TerminalWriter(records))));
    guard.Tell(result);
    return result;
}

// Unlike ModifyInstrument, the file read is also the file written, so no ReplaceGuard is needed to
// ask about it. `page` changes only when the sheet is accepted.
DriverCommandResult ModifyTerminal(
    QWidget* parent, const std::string& chosenPath, int& page, const SavePathChooser& chooseOther)
{
    TerminalDriver driver;
    const DriverFileResult read = ReadTerminalDriver(chosenPath, driver.comm, driver.terminal, driver.keys);
    if (!EditTerminalRecords(parent, driver.Records(), page))
        return {};
    // Any status other than Damaged gives an empty name, which asks for no backup.
    const std::string damaged = read.status == DriverFileStatus::Damaged ? chosenPath : std::string();
    return SaveTerminalDriver(parent, chosenPath, driver.Records(), damaged, chooseOther);
}
