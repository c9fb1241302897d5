// The driver commands: records, sheet, and the write with its backup and failure report.
#include "editors/DriverCommands.h"

#include "editors/CInstrumentSheet.h"
#include "editors/CTerminalSheet.h"
#include "records/DriverDirectory.h"
#include "records/DriverFiles.h"

#include <QApplication>
#include <QMessageBox>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Carries a driver from its records through the sheet to a file. Each command owns a local driver,
// lends the sheet references to it through Records(), and after OK passes the same records to
// SaveWith, which backs up, writes and asks again until a write works or the user gives up. A
// cancelled sheet returns a default result with confirmed false. A backup is made only when the
// target is the damaged file itself, which is decided by asking the file system, so two spellings
// of one path match and a file that does not exist matches nothing.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

// NAME.bak, or NAME.1.bak and so on when an earlier backup is there: no backup is ever overwritten.
std::string FreeBackupPath(const std::string& path)
{
    // The error code keeps exists from throwing; a failed check counts as a free name. With
    // a.drv.bak and a.drv.1.bak present, a.drv gets a.drv.2.bak.
    std::error_code ec;
    std::string candidate = path + ".bak";
    for (int n = 1; fs::exists(candidate, ec); ++n)
        candidate = path + "." + std::to_string(n) + ".bak";
    return candidate;
}

QString Local(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// Writes with `write`, keeping a damaged original first; on a failure asks for another path.
DriverCommandResult SaveWith(QWidget* parent, std::string path, const std::string& damagedOriginal,
    const SavePathChooser& chooseOther, const std::function<DriverFileResult(const std::string&)>& write)
{
    DriverCommandResult result;
    // The save starts only after the sheet was accepted, so this holds even if nothing gets
    // written.
    result.confirmed = true;
    for (;;) {
        // Starts afresh in each round; a default outcome counts as success, so the write goes
        // ahead when no backup is needed.
        DriverFileResult outcome;
        std::string backup;
        // Tested again in each round, because another file name no longer replaces the damaged
        // original and then needs no backup.
        if (SameFile(path, damagedOriginal)) {
            std::string bytes;
            backup = FreeBackupPath(path);
            outcome = ReadFileBytes(path, bytes);
            if (outcome)
                outcome = WriteFileBytes(backup, bytes);
            if (!outcome)
                backup.clear();
        }
        // Skipped when the original could not be read or copied, so its bytes are not replaced
        // without a backup. That failure leads to the same question as a failed write.
        if (outcome)
            outcome = write(path);
        result.path = path;
        if (outcome) {
            result.written = true;
            result.backupPath = backup;
            result.status = QStringLiteral("Driver written to %1.").arg(Local(path));
            if (!backup.empty())
                result.status += QStringLiteral(" The damaged original is kept as %1.").arg(Local(backup));
            return result;
        }
        const QString question
            = QStringLiteral("%1\n\nChoose another file name?").arg(Local(outcome.message));
        const auto answer = QMessageBox::warning(parent, QApplication::applicationDisplayName(), question,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        std::optional<std::string> other;
        // An empty chooser ends the loop just as No or Cancel does.
        if (answer == QMessageBox::Yes && chooseOther)
            other = chooseOther(parent, path);
        if (!other) {
            result.status = QStringLiteral("Driver not written.");
            return result;
        }
        path = *other;
    }
}

} // namespace

DriverCommandResult SaveInstrumentDriver(QWidget* parent, const std::string& path,
    const InstrumentRecords& records, const std::string& damagedOriginal, const SavePathChooser& chooseOther)
{
    // Capturing by reference is enough, since SaveWith calls the lambda only before it returns.
    return SaveWith(parent, path, damagedOriginal, chooseOther, [&records](const std::string& target) {
        return WriteInstrumentDriver(
            target, records.driver, records.comm, records.terminal, records.keys, records.script);
    });
}

DriverCommandResult SaveTerminalDriver(QWidget* parent, const std::string& path,
    const TerminalRecords& records, const std::string& damagedOriginal, const SavePathChooser& chooseOther)
{
    return SaveWith(parent, path, damagedOriginal, chooseOther, [&records](const std::string& target) {
        return WriteTerminalDriver(target, records.comm, records.terminal, records.keys);
    });
}

DriverCommandResult AddInstrument(QWidget* parent, const SavePathChooser& chooseOther)
{
    InstrumentDriver driver;
    int page = 0;
    if (!EditInstrumentRecords(parent, driver.Records(), page))
        return {};
    // A new driver has no damaged original, so SaveWith makes no backup.
    return SaveInstrumentDriver(
        parent, DriverPath(driver.driver.m_strFileName), driver.Records(), std::string(), chooseOther);
}

DriverCommandResult ModifyInstrument(
    QWidget* parent, const std::string& chosenPath, int& page, const SavePathChooser& chooseOther)
{
    InstrumentDriver driver;
    // The sheet opens whatever the read returned; the status matters only later, when Damaged asks
    // for a backup.
    const DriverFileResult read = ReadInstrumentDriver(
        chosenPath, driver.driver, driver.comm, driver.terminal, driver.keys, driver.script);
    if (!EditInstrumentRecords(parent, driver.Records(), page))
        return {};
    const std::string damaged = read.status == DriverFileStatus::Damaged ? chosenPath : std::string();
    // Saved under its recorded file name in the driver directory, wherever it was read from.
    const std::string target = DriverPath(driver.driver.m_strFileName);
    DriverCommandResult result = SaveInstrumentDriver(parent, target, driver.Records(), damaged, chooseOther);
    // Compares the path finally written, which may be one the user chose after a failure.
    if (result.written && !SameFile(result.path, chosenPath))
        result.status
            += QStringLiteral(" It was read from %1, which stays as it was.").arg(Local(chosenPath));
    return result;
}

DriverCommandResult AddTerminal(QWidget* parent, const SavePathChooser& chooseSavePath)
{
    TerminalDriver driver;
    int page = 0;
    if (!EditTerminalRecords(parent, driver.Records(), page))
        return {};
    // Calling an empty std::function would throw, so a missing chooser is treated as Cancel.
    const std::optional<std::string> path
        = chooseSavePath ? chooseSavePath(parent, std::string()) : std::nullopt;
    if (!path) {
        DriverCommandResult result;
        // Tells this case from a cancelled sheet: confirmed is true while written stays false.
        result.confirmed = true;
        result.status = QStringLiteral("Driver not written.");
        return result;
    }
    return SaveTerminalDriver(parent, *path, driver.Records(), std::string(), chooseSavePath);
}

DriverCommandResult ModifyTerminal(
    QWidget* parent, const std::string& chosenPath, int& page, const SavePathChooser& chooseOther)
{
    TerminalDriver driver;
    const DriverFileResult read = ReadTerminalDriver(chosenPath, driver.comm, driver.terminal, driver.keys);
    if (!EditTerminalRecords(parent, driver.Records(), page))
        return {};
    const std::string damaged = read.status == DriverFileStatus::Damaged ? chosenPath : std::string();
    return SaveTerminalDriver(parent, chosenPath, driver.Records(), damaged, chooseOther);
}
