// Replacing an earlier export's files: 32 files of 8 MiB (an 8 x 4 wall of
// 1920 x 1080 at quality 100) written on N threads into temporary names and
// brought over the old ones, five ways taking turns, each in a folder of its
// own that holds its previous round's files:
//   today       the new file's writeback started (sync_file_range), then
//               renamed over the old one (the export's way)
//   fdatasync   the new file made durable first, then renamed
//   exchange    writeback started, names exchanged (renameat2
//               RENAME_EXCHANGE), the old file unlinked
//   durable-exchange  fdatasync, then exchanged and unlinked
//   plain       renamed with nothing before
//
// bench_replace [--threads N] [--rounds R] [--folder DIR]
// The folder must be on the file system being measured (not /tmp where that
// is in memory).
#include "BenchRuns.h"
#include "engine/platform/UsableProcessors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace {

constexpr int kFiles = 32;
constexpr size_t kFileBytes = size_t(8) << 20;
const char* const kWays[] = {"today", "fdatasync", "exchange", "durable-exchange", "plain"};

bool Exchange(const QByteArray& i_A, const QByteArray& i_B)
{
    return ::syscall(SYS_renameat2, AT_FDCWD, i_A.constData(), AT_FDCWD, i_B.constData(), RENAME_EXCHANGE) == 0;
}

// One round of way i_Way in i_Folder; the seconds it took, -1 on failure.
double Round(int i_Way, const QString& i_Folder, int i_Threads, std::vector<char>& io_Bytes)
{
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    const auto start = std::chrono::steady_clock::now();
    auto work = [&] {
        for (int i = next++; i < kFiles; i = next++) {
            const QByteArray final = QFile::encodeName(i_Folder + QStringLiteral("/wall_%1.png").arg(i));
            const QByteArray temporary = QFile::encodeName(i_Folder + QStringLiteral("/.wall_%1.part").arg(i));
            const int file = ::open(temporary.constData(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
            if (file < 0) {
                failed = true;
                continue;
            }
            for (size_t at = 0; at < kFileBytes; at += size_t(1) << 20) {
                if (::write(file, io_Bytes.data() + at, size_t(1) << 20) != ssize_t(1) << 20)
                    failed = true;
            }
            const bool old = ::access(final.constData(), F_OK) == 0;
            if (old && (i_Way == 0 || i_Way == 2))
                ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
            if (old && (i_Way == 1 || i_Way == 3))
                ::fdatasync(file);
            ::close(file);
            if (old && (i_Way == 2 || i_Way == 3)) {
                if (!Exchange(temporary, final) || ::unlink(temporary.constData()) != 0)
                    failed = true;
            } else if (::rename(temporary.constData(), final.constData()) != 0) {
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < i_Threads; ++t)
        threads.emplace_back(work);
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return failed ? -1 : seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int threads = UsableProcessors();
    int rounds = 7;
    QString folder = QDir::currentPath() + QStringLiteral("/bench-replace");
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--threads"))
            threads = qMax(1, args.value(++i).toInt());
        else if (args.at(i) == QLatin1String("--rounds"))
            rounds = qMax(2, args.value(++i).toInt());
        else if (args.at(i) == QLatin1String("--folder"))
            folder = args.value(++i);
    }
    std::vector<char> bytes(kFileBytes);
    std::mt19937 random(7);
    for (char& byte : bytes)
        byte = char(random());
    std::vector<std::vector<double>> seconds(std::size(kWays));
    for (size_t way = 0; way < std::size(kWays); ++way)
        QDir().mkpath(folder + QStringLiteral("/%1").arg(kWays[way]));
    // The first round of each way writes into an empty folder: not counted.
    for (int round = 0; round < rounds; ++round) {
        for (size_t turn = 0; turn < std::size(kWays); ++turn) {
            const size_t way = round % 2 ? std::size(kWays) - 1 - turn : turn;
            ++bytes[size_t(round)]; // every round's files differ
            const double taken = Round(int(way), folder + QStringLiteral("/%1").arg(kWays[way]), threads, bytes);
            if (taken < 0) {
                std::fprintf(stderr, "bench_replace: a file could not be written in %s\n", qPrintable(folder));
                return 1;
            }
            if (round > 0)
                seconds[way].push_back(taken);
        }
    }
    std::printf("bench_replace: %d files of %zu MiB over old ones, %d threads, nproc %ld, medians of %d rounds\n\n"
                "| way | s | fastest - slowest | way / today |\n|---|---|---|---|\n",
                kFiles, kFileBytes >> 20, threads, sysconf(_SC_NPROCESSORS_ONLN), rounds - 1);
    const double today = Median(seconds[0]);
    for (size_t way = 0; way < std::size(kWays); ++way) {
        const auto range = std::minmax_element(seconds[way].begin(), seconds[way].end());
        std::printf("| %s | %.3f | %.3f - %.3f | %.2f |\n", kWays[way], Median(seconds[way]), *range.first,
                    *range.second, today > 0 ? Median(seconds[way]) / today : 0.0);
    }
    QDir(folder).removeRecursively();
    return 0;
}
