// The recent-file list of the File menus: up to four full paths, newest first, kept in the profile's
// section "Recent File List" under "File1" to "File4".
#pragma once

#include <QString>
#include <QStringList>

class QSettings;

class CRecentFileList {
public:
    static constexpr int kSize = 4;

    void ReadList(QSettings& profile);
    void WriteList(QSettings& profile) const;

    // Puts path first, removing an older entry of the same path and the oldest beyond four.
    void Add(const QString& path);
    void Remove(int index);
    const QStringList& Entries() const { return m_entries; }

private:
    QStringList m_entries;
};
