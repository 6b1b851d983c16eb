// Memory that runs out while an answer is read, played by cutting a child's
// address space short: fork() and setrlimit(RLIMIT_AS) are POSIX's own;
// Windows has neither, so this case is not built there.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <cstdlib>

#include "answer_reading.h"
#include "gzip_zeros.h"
#include "net/answer_body.h"

namespace kamora {
namespace {

using test::Gzip;
using test::Read;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A current address-space size plus a little: what inflating a few MiB more
// would need is then refused by the allocator.
void LimitAddressSpaceToCurrentUsePlus(rlim_t headroom) {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        std::_Exit(3);
    }
    const rlim_t inUse = static_cast<rlim_t>(statm.readAll().split(' ').value(0).toLongLong()) *
                         static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit tight{inUse + headroom, inUse + headroom};
    if (setrlimit(RLIMIT_AS, &tight) != 0) {
        std::_Exit(3);
    }
}

// Memory that runs out while an answer is inflated fails that answer; the
// program does not end. Run in a child, whose address space is cut short.
TEST(AnswerBodyTest, RunningOutOfMemoryWhileReadingFailsTheAnswer) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer's allocator ends the process instead of throwing";
    }
    const QByteArray gzip = test::GzipOfZeros(7);  // within the limit
    ASSERT_TRUE(Read(gzip, Gzip()).ok);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        QBuffer source;
        source.setData(gzip);
        source.open(QIODevice::ReadOnly);
        LimitAddressSpaceToCurrentUsePlus(1024 * 1024);
        const AnswerBody body = ReadAnswerBody(source, Gzip());
        std::_Exit(!body.ok && body.error.contains(QStringLiteral("memory")) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kamora
