// The driver commands: records, sheet, and the write (session/DriverWriteBack).
#include "editors/DriverCommands.h"

#include "editors/CInstrumentSheet.h"
#include "editors/CTerminalSheet.h"
#include "records/DriverDirectory.h"
#include "records/DriverFiles.h"
#include "session/SystemText.h"

namespace {

DriverCommandResult Confirmed(DriverWriteResult written)
{
    DriverCommandResult result;
    static_cast<DriverWriteResult&>(result) = std::move(written);
    result.confirmed = true;
    return result;
}

} // namespace

DriverCommandResult SaveInstrumentDriver(QWidget* parent, const std::string& path,
    const InstrumentRecords& records, const std::string& damagedOriginal, const SavePathChooser& chooseOther)
{
    return Confirmed(
        WriteDriverFile(parent, path, damagedOriginal, chooseOther, [&records](const std::string& target) {
            return WriteInstrumentDriver(
                target, records.driver, records.comm, records.terminal, records.keys, records.script);
        }));
}

DriverCommandResult SaveTerminalDriver(QWidget* parent, const std::string& path,
    const TerminalRecords& records, const std::string& damagedOriginal, const SavePathChooser& chooseOther)
{
    return Confirmed(
        WriteDriverFile(parent, path, damagedOriginal, chooseOther, [&records](const std::string& target) {
            return WriteTerminalDriver(target, records.comm, records.terminal, records.keys);
        }));
}

DriverCommandResult AddInstrument(QWidget* parent, const SavePathChooser& chooseOther)
{
    InstrumentDriver driver;
    int page = 0;
    if (!EditInstrumentRecords(parent, driver.Records(), page))
        return {};
    return SaveInstrumentDriver(
        parent, DriverPath(driver.driver.m_strFileName), driver.Records(), std::string(), chooseOther);
}

DriverCommandResult ModifyInstrument(
    QWidget* parent, const std::string& chosenPath, int& page, const SavePathChooser& chooseOther)
{
    InstrumentDriver driver;
    const DriverFileResult read = ReadInstrumentDriver(
        chosenPath, driver.driver, driver.comm, driver.terminal, driver.keys, driver.script);
    if (!EditInstrumentRecords(parent, driver.Records(), page))
        return {};
    const std::string damaged = read.status == DriverFileStatus::Damaged ? chosenPath : std::string();
    // Saved under its recorded file name in the driver directory, wherever it was read from.
    const std::string target = DriverPath(driver.driver.m_strFileName);
    DriverCommandResult result = SaveInstrumentDriver(parent, target, driver.Records(), damaged, chooseOther);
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
    const std::optional<std::string> path
        = chooseSavePath ? chooseSavePath(parent, std::string()) : std::nullopt;
    if (!path) {
        DriverCommandResult result;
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
