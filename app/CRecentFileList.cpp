// The recent-file list and its profile section.
#include "app/CRecentFileList.h"

#include <QSettings>

namespace {
const QString kSection = QStringLiteral("Recent File List");
}

void CRecentFileList::ReadList(QSettings& profile)
{
    m_entries.clear();
    profile.beginGroup(kSection);
    for (int i = 1; i <= kSize; ++i) {
        const QString path = profile.value(QStringLiteral("File%1").arg(i)).toString();
        // A gap closes up: with only File1 and File3 set, File3's path lands at index 1.
        if (!path.isEmpty())
            m_entries.append(path);
    }
    profile.endGroup();
}

void CRecentFileList::WriteList(QSettings& profile) const
{
    profile.beginGroup(kSection);
    for (int i = 1; i <= kSize; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        // Keys past the end are removed, or a shortened list would bring old paths back at the
        // next ReadList.
        if (i <= m_entries.size())
            profile.setValue(key, m_entries[i - 1]);
        else
            profile.remove(key);
    }
    profile.endGroup();
}

void CRecentFileList::Add(const QString& path)
{
    // Paths match by exact, case-sensitive text; AddToRecentFileList passes them absolute and
    // cleaned.
    m_entries.removeAll(path);
    m_entries.prepend(path);
    while (m_entries.size() > kSize)
        m_entries.removeLast();
}

void CRecentFileList::Remove(int index)
{
    // An index outside the list is ignored.
    if (index >= 0 && index < m_entries.size())
        m_entries.removeAt(index);
}
