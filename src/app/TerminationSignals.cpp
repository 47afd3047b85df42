/*
 * Turns three termination signals into emissions from the event loop. The constructor opens a
 * non-blocking pipe, installs the handler and watches the read end; the handler writes the signal
 * number, which drain() reads and emits. The pipe ends are shared by the whole process, so an
 * object made while another holds them installs nothing.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velodna {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};
// One program object at a time; the handler reaches the pipe only through this.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;
std::array<struct sigaction, kSignals.size()> previous{};

extern "C" void onSignal(int number)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request to end; losing this one is fine.
    if (writeEnd >= 0)
        (void)!::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    int fds[2];
    if (writeEnd >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = fds[0];
    writeEnd = fds[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &previous[i]);
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    // The earlier handlers return before the pipe closes, so no new signal meets a closed end.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &previous[i], nullptr);
    delete notifier_;
    const int w = writeEnd;
    writeEnd = -1;
    ::close(w);
    ::close(readEnd);
    readEnd = -1;
}

void TerminationSignals::drain()
{
    unsigned char bytes[16];
    ssize_t n = 0;
    // The read end does not block: an empty pipe gives -1 and ends the loop.
    while ((n = ::read(readEnd, bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            emit received(int(bytes[i]));
}

} // namespace velodna
