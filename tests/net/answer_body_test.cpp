/*
 * Checks when ReadAnswerBody accepts a body and how it turns the bytes into text, using buffers in
 * memory in place of a reply. A body past the size limit or shorter than announced is refused with
 * an error and no bytes, so callers never see part of an answer. The charset rules are tested
 * apart from the limits.
 */
#include <gtest/gtest.h>

#include "answer_reading.h"
#include "gzip_zeros.h"
#include "net/answer_body.h"

namespace kamora {
namespace {

using test::Gzip;
using test::Read;

TEST(AnswerBodyTest, BodiesPastTheLimitAreNotAnswers) {
    AnswerReading plain;
    plain.maxBytes = 1000;
    // The limit is inclusive: 1000 bytes pass and 1001 fail.
    EXPECT_TRUE(Read(QByteArray(1000, 'x'), plain).ok);
    const AnswerBody raw = Read(QByteArray(1001, 'x'), plain);
    EXPECT_FALSE(raw.ok);
    EXPECT_TRUE(raw.bytes.isEmpty());
    EXPECT_TRUE(raw.text.isEmpty());

    // For gzip the limit applies to the inflated size as well. Two MiB of zeros hit it exactly and
    // pass; three MiB exceed it although the compressed body is only a few KiB.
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
    // An announced length of -1 means none was given and switches the check off, while 0 is a real
    // length that an empty body meets.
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
        // The table is const, so the settings are copied before the announced length is filled in.
        AnswerReading how = c.how;
        how.announcedBytes = c.announced;
        const AnswerBody body = Read(c.bytes, how);
        EXPECT_EQ(body.ok, c.ok) << body.error.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(body.bytes.isEmpty());
            // The gzip body cut by one byte is also a broken stream; asking for this word makes
            // sure the error names the missing length and not the inflating.
            EXPECT_TRUE(body.error.contains(QStringLiteral("announced")));
        }
    }
}

TEST(AnswerBodyTest, OneCharacterPerByteWhateverCharsetIsNamed) {
    QByteArray all;
    // Covers all 256 byte values, including zero and those that are invalid alone in UTF-8 or
    // unassigned in a code page.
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
        // Equal sizes mean no byte was dropped or merged with a neighbour, whichever charset the
        // header names.
        EXPECT_EQ(body.text.size(), all.size()) << type.toStdString();
    }
    // Other answers keep their charset.
    const QByteArray word = QStringLiteral("Город").toUtf8();
    AnswerReading social;
    social.contentType = "text/html; charset=utf-8";
    // The charset named in the header wins over the fallback. Read as windows-1251, the ten bytes
    // of this five-letter word would give ten characters.
    social.fallbackCharset = QStringLiteral("windows-1251");
    EXPECT_EQ(Read(word, social).text, QStringLiteral("Город"));
}

}  // namespace
}  // namespace kamora
