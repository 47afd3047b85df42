#pragma once
// Permissions do not deny reading to root (as in CI), so a check that a file
// without read permission is refused runs in a child process that has given
// up root for the unprivileged "nobody".
#include <QFile>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velodna::testing {

// Runs check as this process when it is not root, else in a child as
// "nobody", which must be able to enter folder; expects it to hold.
inline void expectWithoutRoot(const QString& folder, const std::function<bool()>& check)
{
    if (::geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not drop root, 1: wrong outcome";
}

} // namespace velodna::testing
