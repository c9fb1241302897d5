// The driver write with its backup and its failure report.
#include "session/DriverWriteBack.h"

#include "session/SystemText.h"

#include <QApplication>
#include <QMessageBox>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// NAME.bak, or NAME.1.bak and so on when an earlier backup is there.
std::string FreeBackupPath(const std::string& path)
{
    std::error_code ec;
    std::string candidate = path + ".bak";
    // With a.drv.bak and a.drv.1.bak present the result is a.drv.2.bak. The error_code form
    // reports a failed query as false instead of throwing, which ends the search.
    for (int n = 1; fs::exists(candidate, ec); ++n)
        candidate = path + "." + std::to_string(n) + ".bak";
    return candidate;
}

// The damaged original's bytes as `backup`; the result of reading or writing them.
DriverFileResult KeepBackup(const std::string& path, const std::string& backup)
{
    std::string bytes;
    // A failed read skips the write, so no backup is begun from incomplete bytes.
    DriverFileResult outcome = ReadFileBytes(path, bytes);
    if (outcome)
        outcome = WriteFileBytes(backup, bytes);
    return outcome;
}

} // namespace

DriverFileResult KeepDriverBackup(const std::string& path, std::string& backupPath)
{
    backupPath = FreeBackupPath(path);
    DriverFileResult outcome = KeepBackup(path, backupPath);
    // A non-empty backupPath thus always means that the backup was written.
    if (!outcome)
        backupPath.clear();
    return outcome;
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // Compares the files themselves, so a symbolic link or another spelling of the path still
    // matches. An error, such as a missing file, counts as not the same.
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

DriverWriteResult WriteDriverFile(std::string path, const std::string& damagedOriginal,
    const WriteFailureHandler& onFailure, const DriverWriter& write)
{
    DriverWriteResult result;
    for (;;) {
        DriverFileResult outcome;
        std::string backup;
        // The backup must come before the write, which replaces these bytes. If it fails, the
        // write is skipped and the failure goes to onFailure like a failed write. For other paths
        // the default outcome counts as success and leads straight to the write.
        if (IsSameFile(path, damagedOriginal))
            outcome = KeepDriverBackup(path, backup);
        if (outcome)
            outcome = write(path);
        result.path = path;
        if (outcome) {
            result.written = true;
            result.backupPath = backup;
            result.status = QStringLiteral("Driver written to %1.").arg(SystemToQString(path));
            if (!backup.empty())
                result.status
                    += QStringLiteral(" The damaged original is kept as %1.").arg(SystemToQString(backup));
            return result;
        }
        std::optional<std::string> other;
        // Without a handler the first failure ends the attempt.
        if (onFailure)
            other = onFailure(path, outcome);
        if (!other) {
            result.status = QStringLiteral("Driver not written.");
            return result;
        }
        // The new name goes through the whole round again, so choosing the damaged original here
        // still gets it backed up first.
        path = *other;
    }
}

WriteFailureHandler AskForAnotherName(QWidget* parent, SavePathChooser chooseOther)
{
    // The chooser is moved into the lambda because the handler runs after this function has
    // returned. `parent` is held as a plain pointer and must outlive the handler.
    return [parent, chooseOther = std::move(chooseOther)](
               const std::string& path, const DriverFileResult& failure) -> std::optional<std::string> {
        const QString question
            = QStringLiteral("The driver %1 could not be saved.\n%2\n\nChoose another file name?")
                  .arg(SystemToQString(path), SystemToQString(failure.message));
        const auto answer = QMessageBox::warning(parent, QApplication::applicationDisplayName(), question,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // Calling an empty std::function would throw, so a missing chooser counts as No. Cancel in
        // the chooser also returns nothing and ends the write loop.
        if (answer != QMessageBox::Yes || !chooseOther)
            return std::nullopt;
        return chooseOther(parent, path);
    };
}

DriverWriteResult WriteDriverFile(QWidget* parent, std::string path, const std::string& damagedOriginal,
    const SavePathChooser& chooseOther, const DriverWriter& write)
{
    return WriteDriverFile(std::move(path), damagedOriginal, AskForAnotherName(parent, chooseOther), write);
}
