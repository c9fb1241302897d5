// The driver a window reads at creation and writes back at its close.
#include "session/CDriverFile.h"

#include "session/SystemText.h"

#include <QFileInfo>

CDriverFile::CDriverFile(CString path, Access read, Access write, Rules rules)
    : m_strPath(std::move(path))
    , m_read(std::move(read))
    , m_write(std::move(write))
    , m_rules(rules)
{
}

QString CDriverFile::FileName() const
{
    return QFileInfo(SystemToQString(m_strPath)).fileName();
}

QString CDriverFile::Read()
{
    m_bDamaged = false;
    m_strProblem.clear();
    if (IsEmpty() || !m_read)
        return {};
    const DriverFileResult result = m_read(m_strPath);
    if (result)
        return {};
    const bool missing
        = result.status == DriverFileStatus::CannotOpen && !QFileInfo::exists(SystemToQString(m_strPath));
    if (missing && m_rules.missingIsNew)
        return {};
    m_bDamaged = result.status == DriverFileStatus::Damaged;
    // A file that is there but does not open is kept as it is, like a damaged one.
    if (result.status == DriverFileStatus::CannotOpen && !missing)
        m_bDamaged = true;
    m_strProblem
        = QStringLiteral("%1 could not be read: %2.").arg(FileName(), SystemToQString(result.reason));
    return m_strProblem;
}

bool CDriverFile::Confirm()
{
    const bool repaired = m_bDamaged && !m_bConfirmed;
    m_bConfirmed = true;
    return repaired;
}

DriverWriteResult CDriverFile::WriteBack(const WriteFailureHandler& onFailure)
{
    if (!WillBeWritten() || !m_write)
        return {};
    DriverWriteResult result
        = WriteDriverFile(m_strPath, m_bDamaged ? m_strPath : std::string(), onFailure, m_write);
    // A plain write-back goes without a word; a repaired driver and a failure are worth one.
    if (result.written && result.backupPath.empty() && result.path == m_strPath)
        result.status.clear();
    return result;
}

QString CDriverFile::WriteBack(QWidget* parent, const SavePathChooser& chooseOther)
{
    return WriteBack(AskForAnotherName(parent, chooseOther)).status;
}
