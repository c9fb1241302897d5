// CDriverFile: the driver a window was made from. The window reads its records from it once when it is
// created and writes them back when it closes (records/DriverFiles.h does the bytes); this keeps the
// path, whether the file could be read whole, and the rules for a file that could not.
//
// A driver that is there but cannot be read to its end keeps defaults where the unread part was. Its
// records are written back only when the window's rules say so or Options confirmed them, and then its
// original bytes are kept beside it as NAME.bak first (session/DriverWriteBack). A missing driver is a
// new one for an instrument window (defaults, said nowhere, written at the close) and worth a word for
// a terminal window.
//
// Errors: Read returns the sentence to show (empty when there is nothing to say); a write that fails is
// said in a message box that offers another file name, or handed to the caller's failure handler.
//
// Threads: the user-interface thread.
#pragma once

#include "records/DriverFiles.h"
#include "records/Types.h"
#include "session/DriverWriteBack.h"

#include <QString>

#include <functional>

class QWidget;

class CDriverFile {
public:
    using Access = std::function<DriverFileResult(const std::string& path)>;

    struct Rules {
        bool missingIsNew = true; // a missing file is a new driver: defaults, nothing said
        bool writeBackDamaged = false; // a damaged driver is written back (its original kept) unconfirmed
    };

    CDriverFile() = default;
    // `path` empty: a window without a driver file, which reads and writes nothing.
    CDriverFile(CString path, Access read, Access write, Rules rules);

    const CString& Path() const { return m_strPath; }
    bool IsEmpty() const { return m_strPath.empty(); }
    // "Balance.tbb": the name of the driver's section in the profile, and in messages.
    QString FileName() const;

    // Reads the records. Returns what to tell the user: empty, or why the file could not be read.
    QString Read();
    bool IsDamaged() const { return m_bDamaged; }
    // Why the file could not be read, as Read returned it; empty when it could.
    const QString& Problem() const { return m_strProblem; }

    // Options confirmed the records: a damaged driver is replaced by them when the window closes.
    // True when this made it so (the driver was damaged and not confirmed before).
    bool Confirm();
    bool WillBeWritten() const
    {
        return !IsEmpty() && (!m_bDamaged || m_bConfirmed || m_rules.writeBackDamaged);
    }

    // Writes the records back as the rules say; nothing for an empty path or a damaged driver that is
    // kept. A write that fails asks onFailure where to go on. The status says where and what became of a
    // damaged original; empty when nothing was written and nothing failed, and for a plain write-back.
    DriverWriteResult WriteBack(const WriteFailureHandler& onFailure);
    // The same with the failure said in a message box that offers another file name; the status.
    QString WriteBack(QWidget* parent, const SavePathChooser& chooseOther);

private:
    CString m_strPath;
    Access m_read;
    Access m_write;
    Rules m_rules;
    bool m_bDamaged = false;
    bool m_bConfirmed = false;
    QString m_strProblem;
};
