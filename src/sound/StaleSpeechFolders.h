#pragma once
// Earlier versions of the program gave the synthesiser a private folder in
// the temporary folder ("velodna-speech-" or "velodna-reading-" and six
// letters or digits) and left it behind whenever they did not end through
// the exit question. The program no longer makes them; at start it removes
// those that nothing uses any more.
#include <QString>
#include <QStringList>

namespace velodna {

struct StaleFolderSweep {
    QStringList removed; // folder names
    QStringList kept;    // ours by name, but not provably abandoned
};

// Removes from tempFolder every folder of ours that is abandoned: a real
// folder (never a link) owned by this user, holding nothing but regular
// files of the names the synthesiser was given (clip-N.wav, trace.txt), with
// no process of this user working in it and no synthesiser holding a file in
// it open. The folders carry no process id, so that last test is the one
// sign left that a copy of an earlier version still runs: its waiting
// synthesiser always works in its folder. Anything else is left alone.
StaleFolderSweep removeStaleSpeechFolders(const QString& tempFolder);

// Whether name is one of those folders' names.
bool isSpeechFolderName(const QString& name);

} // namespace velodna
