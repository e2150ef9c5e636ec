// orvanta-settings-lock-holder LOCKFILE: takes the lock of a settings file as every QSettings of
// the file takes it (QLockFile on "<file>.lock"), says "locked" on standard output and holds it
// until it is ended. A test stops it (SIGSTOP) to stand for another program that froze while it
// wrote the settings.
#include <QLockFile>
#include <QString>

#include <cstdio>

#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvanta-settings-lock-holder LOCKFILE\n");
        return 2;
    }
    QLockFile lock(QString::fromLocal8Bit(argv[1]));
    if (!lock.tryLock(0)) {
        std::fprintf(stderr, "orvanta-settings-lock-holder: the lock is taken\n");
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
