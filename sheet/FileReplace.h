// Writing a file so that a failure leaves the old one whole: the content goes to a temporary file in
// the same folder, NAME.part-PID-N, which is synced to the disk and renamed over the target only when
// it was written completely.
//
// A writer holds a lock on its temporary file for as long as it exists, so the next writer of the same
// target removes the ones that killed writers left (nobody holds those) and leaves a live one alone.
//
// Errors: false with a message for the user in `error` ("Cannot write PATH: REASON"); the temporary
// file is removed again. A full disk says "No space left on device".
//
// Threads: the caller's; no shared state beyond the counter of temporary names.
#pragma once

#include <functional>
#include <string>

// A temporary file beside a target, renamed into place by Commit and removed by Abandon (or the
// destructor) otherwise.
class CFileReplacement {
public:
    CFileReplacement() = default;
    ~CFileReplacement() { Abandon(); }
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // Removes what killed writers of `path` left, then makes the (empty) temporary file.
    bool Begin(const std::string& path, std::string& error);
    const std::string& Target() const { return m_strTarget; }
    const std::string& Temporary() const { return m_strTemporary; }
    // The folder of the target, where the temporary file lies.
    std::string Folder() const;

    // Whether the temporary file is still the one made by Begin (its folder may have gone meanwhile).
    bool StillThere(std::string& error) const;
    // Syncs the temporary file's data to the disk (Commit does it too).
    bool Sync(std::string& error);
    // Syncs the temporary file and renames it over the target.
    bool Commit(std::string& error);
    void Abandon();

    // The message of a failure of this file: "Cannot write PATH: " and the reason of `errnoValue`.
    std::string Failure(int errnoValue) const;

private:
    std::string m_strTarget;
    std::string m_strTemporary;
    int m_hLock = -1;
};

// Calls `write` with the temporary path; it returns false (and sets `error`) when it failed.
bool ReplaceFile(const std::string& path, const std::function<bool(const std::string& temporary)>& write,
    std::string& error);
