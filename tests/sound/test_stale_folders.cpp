// The start-up sweep of the synthesiser folders that earlier versions left in
// the temporary folder: what counts as abandoned, and what is left alone.
#include "sound/StaleSpeechFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace velodna;

namespace {

void touch(const QString& path, const QByteArray& data = QByteArray())
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

TEST(StaleSpeechFolders, RemovesOnlyAbandonedFoldersOfOurs)
{
    QTemporaryDir temp;
    QTemporaryDir elsewhere;
    const QDir t(temp.path());
    struct Case {
        const char* name;
        QStringList files; // "sub/" makes a folder
        bool removed;
    };
    const Case cases[] = {
        {"velodna-speech-empty1", {}, true},
        {"velodna-speech-aB3dE6", {"clip-1.wav"}, true},
        {"velodna-speech-many00", {"clip-1.wav", "clip-27.wav"}, true},
        {"velodna-reading-Tr4ce0", {"trace.txt"}, true},
        {"velodna-speech-other0", {"clip-1.wav", "notes.txt"}, false},
        {"velodna-speech-subdir", {"sub/"}, false},
        {"velodna-reading-clip00", {"clip-1.wav"}, false}, // not what a reading folder held
        {"velodna-speech-long000", {}, false},             // seven characters: not our pattern
        {"velodna-speech-abc", {}, false},
        {"velodna-other-abcdef", {}, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(t.mkdir(QString::fromLatin1(c.name)));
        for (const QString& f : c.files) {
            const QString path = t.filePath(QString::fromLatin1(c.name) + u'/' + f);
            if (f.endsWith(u'/'))
                ASSERT_TRUE(QDir().mkpath(path));
            else
                touch(path, "RIFF");
        }
    }
    // A link named like ours, to a folder that looks like ours: neither the
    // link nor what it points at is touched.
    touch(elsewhere.filePath(QStringLiteral("clip-1.wav")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), t.filePath(QStringLiteral("velodna-speech-link00"))));
    // A file inside a folder that is a link to one of ours.
    ASSERT_TRUE(t.mkdir(QStringLiteral("velodna-speech-linked")));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("clip-1.wav")),
                            t.filePath(QStringLiteral("velodna-speech-linked/clip-2.wav"))));

    const StaleFolderSweep sweep = removeStaleSpeechFolders(temp.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.exists(QString::fromLatin1(c.name)), !c.removed);
        EXPECT_EQ(sweep.removed.contains(QString::fromLatin1(c.name)), c.removed);
    }
    EXPECT_TRUE(QFileInfo(t.filePath(QStringLiteral("velodna-speech-link00"))).isSymLink());
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(QStringLiteral("clip-1.wav"))));
    EXPECT_TRUE(t.exists(QStringLiteral("velodna-speech-linked/clip-2.wav")));
}

TEST(StaleSpeechFolders, KeepsAFolderAProcessStillUses)
{
    QTemporaryDir temp;
    const QDir t(temp.path());
    // An earlier version's waiting synthesiser worked in its folder and held
    // its clip open; these two stand in for it, one each way (the second a
    // shell under the synthesiser's name).
    for (const char* name : {"velodna-speech-cwd000", "velodna-speech-open00", "velodna-speech-gone00"}) {
        ASSERT_TRUE(t.mkdir(QString::fromLatin1(name)));
        touch(t.filePath(QString::fromLatin1(name) + QStringLiteral("/clip-1.wav")));
    }
    QProcess inFolder;
    inFolder.setWorkingDirectory(t.filePath(QStringLiteral("velodna-speech-cwd000")));
    inFolder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QTemporaryDir bin;
    const QString synthesiser = bin.filePath(QStringLiteral("open_jtalk"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sh"), synthesiser));
    QFile(synthesiser).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    QProcess holding;
    holding.start(synthesiser, {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; echo ready; read x"),
                                t.filePath(QStringLiteral("velodna-speech-open00/clip-1.wav"))});
    ASSERT_TRUE(inFolder.waitForStarted());
    ASSERT_TRUE(holding.waitForReadyRead(5000));

    const StaleFolderSweep sweep = removeStaleSpeechFolders(temp.path());
    EXPECT_TRUE(t.exists(QStringLiteral("velodna-speech-cwd000/clip-1.wav")));
    EXPECT_TRUE(t.exists(QStringLiteral("velodna-speech-open00/clip-1.wav")));
    EXPECT_FALSE(t.exists(QStringLiteral("velodna-speech-gone00")));
    EXPECT_EQ(sweep.removed, QStringList{QStringLiteral("velodna-speech-gone00")});
    for (QProcess* p : {&inFolder, &holding}) {
        p->kill();
        p->waitForFinished();
    }
    // Once they are gone, so are the folders.
    EXPECT_EQ(removeStaleSpeechFolders(temp.path()).removed.size(), 2);
}

TEST(StaleSpeechFolders, KeepsAnotherUsersFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    QTemporaryDir temp;
    const QString folder = QDir(temp.path()).filePath(QStringLiteral("velodna-speech-nobody"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    EXPECT_TRUE(removeStaleSpeechFolders(temp.path()).removed.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder));
}

} // namespace
