// Numbers read out of game answers: what counts as a whole number (energy,
// ideas, mission fields) and as a number of seconds (timetoprofit).
#include <gtest/gtest.h>

#include "bot/answer_values.h"
#include "common/cp1251.h"

namespace kamora {
namespace {

TEST(AnswerValues, WholeNumbers) {
    const struct {
        const char* text;
        std::optional<qint32> value;
    } cases[] = {
        {"12", 12},
        {"-3", -3},
        {"+4", 4},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 5", std::nullopt},
        {"5\n", std::nullopt},
        {"5a", std::nullopt},
        {"1.5", std::nullopt},
        {"-1x", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseWholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

TEST(AnswerValues, Seconds) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"3600", 3600.0},      {"3600,5", 3600.5},      {"3600.5", 3600.5},
        {" 60\r\n", 60.0},     {"-10", -10.0},          {"", std::nullopt},
        {"abc", std::nullopt}, {"inf", std::nullopt},   {"nan", std::nullopt},
        {"1e3", std::nullopt}, {"1.2.3", std::nullopt}, {"-1", -1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSeconds(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

TEST(AnswerValues, TrimCutsControlCharactersAndSpacesOnly) {
    EXPECT_EQ(TrimControl(QStringLiteral(" \t\r\n user@mail.ru \x01")),
              QStringLiteral("user@mail.ru"));
    EXPECT_EQ(TrimControl(QStringLiteral("   ")), QString());
    EXPECT_EQ(TrimControl(QStringLiteral("a b")), QStringLiteral("a b"));
    // A no-break space (code 160) is part of the text.
    EXPECT_EQ(TrimControl(QString(QChar(0xA0)) + u'x'), QString(QChar(0xA0)) + u'x');
}

TEST(AnswerValues, Utf8ReReadingRestoresCyrillicNames) {
    // The game client hands back one character per byte as windows-1251; "И"
    // holds the byte 0x98, which windows-1251 leaves undefined.
    const QString name = QStringLiteral("Иркутск, Шахты");
    EXPECT_EQ(ReReadAsUtf8(FromCp1251(name.toUtf8())), name);
}

}  // namespace
}  // namespace kamora
