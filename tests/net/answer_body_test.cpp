#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <cstdlib>

#include "gzip_zeros.h"
#include "net/answer_body.h"

namespace kamora {
namespace {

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

AnswerBody Read(const QByteArray& bytes, const AnswerReading& how) {
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    return ReadAnswerBody(source, how);
}

AnswerReading Gzip(qsizetype maxBytes = kMaxBodyBytes) {
    AnswerReading how;
    how.contentEncoding = "gzip";
    how.maxBytes = maxBytes;
    return how;
}

TEST(AnswerBodyTest, BodiesPastTheLimitAreNotAnswers) {
    AnswerReading plain;
    plain.maxBytes = 1000;
    EXPECT_TRUE(Read(QByteArray(1000, 'x'), plain).ok);
    const AnswerBody raw = Read(QByteArray(1001, 'x'), plain);
    EXPECT_FALSE(raw.ok);
    EXPECT_TRUE(raw.bytes.isEmpty());
    EXPECT_TRUE(raw.text.isEmpty());

    EXPECT_TRUE(Read(test::GzipOfZeros(2), Gzip(2 * 1024 * 1024)).ok);
    const AnswerBody inflated = Read(test::GzipOfZeros(3), Gzip(2 * 1024 * 1024));
    EXPECT_FALSE(inflated.ok);
    EXPECT_TRUE(inflated.bytes.isEmpty());
    EXPECT_TRUE(inflated.error.contains(QStringLiteral("inflated")))
        << inflated.error.toStdString();
}

// The length counts the bytes as sent: a gzip body is held to its own
// length, not to what it inflates to.
TEST(AnswerBodyTest, BodiesShorterThanAnnouncedAreNotAnswers) {
    const QByteArray gzip = test::GzipOfZeros(1);
    const struct {
        const char* what;
        QByteArray bytes;
        AnswerReading how;
        qint64 announced;
        bool ok;
    } cases[] = {
        {"none of the body", {}, {}, 1024, false},
        {"part of the body", QByteArray(100, 'x'), {}, 1024, false},
        {"all of the body", QByteArray(1024, 'x'), {}, 1024, true},
        {"no length named", QByteArray(100, 'x'), {}, -1, true},
        {"an empty body announced empty", {}, {}, 0, true},
        {"gzip, all of it", gzip, Gzip(), gzip.size(), true},
        {"gzip, one byte short", gzip.left(gzip.size() - 1), Gzip(), gzip.size(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerReading how = c.how;
        how.announcedBytes = c.announced;
        const AnswerBody body = Read(c.bytes, how);
        EXPECT_EQ(body.ok, c.ok) << body.error.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(body.bytes.isEmpty());
            EXPECT_TRUE(body.error.contains(QStringLiteral("announced")));
        }
    }
}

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

TEST(AnswerBodyTest, OneCharacterPerByteWhateverCharsetIsNamed) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    AnswerReading game;
    game.oneCharPerByte = true;
    for (const QByteArray& type : {QByteArray("text/html; charset=utf-8"), QByteArray("text/html"),
                                   QByteArray("text/plain; charset=koi8-r")}) {
        game.contentType = type;
        const AnswerBody body = Read(all, game);
        ASSERT_TRUE(body.ok);
        EXPECT_EQ(body.text.size(), all.size()) << type.toStdString();
    }
    // Other answers keep their charset.
    const QByteArray word = QStringLiteral("Город").toUtf8();
    AnswerReading social;
    social.contentType = "text/html; charset=utf-8";
    social.fallbackCharset = QStringLiteral("windows-1251");
    EXPECT_EQ(Read(word, social).text, QStringLiteral("Город"));
}

}  // namespace
}  // namespace kamora
