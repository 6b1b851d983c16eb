// The walk over repeated elements with ExtractTag and the scan-start steps of
// 4 ("</city>") and 7 ("</mission>").
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <random>

#include "bot/element_scan.h"
#include "support/plain_extract_tag.h"

namespace kamora {
namespace {

using test::PlainExtractTag;

QStringList Scan(const QString& content, const QString& element, int skip) {
    QStringList values;
    ScanElements(content, element, skip, [&](const QString& v) {
        values.append(v);
        return true;
    });
    return values;
}

struct ScanCase {
    const char* content;
    QStringList cities;
};

TEST(ElementScan, CitiesInOrderWithoutRepeats) {
    const ScanCase cases[] = {
        {"", {}},
        {"<city>A</city>", {"A"}},
        {"<city>A</city><city>B</city><city>C</city>", {"A", "B", "C"}},
        {"<city></city><city>x</city>", {"", "x"}},
        {"<city>A</city>\n  <city>Bb</city>\n", {"A", "Bb"}},
        {"<city><name>N</name><id>7</id></city><city><name>M</name></city>",
         {"<name>N</name><id>7</id>", "<name>M</name>"}},
        // A closing tag with no opening tag still counts as an element; its
        // value follows the missing-opening-tag rule (here empty).
        {"abc</city>", {""}},
        // Text between the elements is passed over.
        {"<city>A</city>junk<city>B</city>tail", {"A", "B"}},
    };
    for (const ScanCase& c : cases) {
        EXPECT_EQ(Scan(QString::fromUtf8(c.content), QStringLiteral("city"), kCitySkip), c.cities)
            << c.content;
    }
}

TEST(ElementScan, MissionsStepPastTheirLongerClosingTag) {
    QString content;
    QStringList expected;
    for (int i = 1; i <= 25; ++i) {
        content += QStringLiteral("<mission><id>%1</id></mission>").arg(i);
        expected.append(QStringLiteral("<id>%1</id>").arg(i));
    }
    EXPECT_EQ(Scan(content, QStringLiteral("mission"), kMissionSkip), expected);
    EXPECT_EQ(Scan(QStringLiteral("<mission>1</mission><mission>2</mission>"),
                   QStringLiteral("mission"), kMissionSkip),
              (QStringList{"1", "2"}));
}

TEST(ElementScan, StopsWhenTheHandlerSaysSo) {
    int seen = 0;
    const int handled =
        ScanElements(QStringLiteral("<city>A</city><city>B</city><city>C</city>"),
                     QStringLiteral("city"), kCitySkip, [&](const QString&) { return ++seen < 2; });
    EXPECT_EQ(handled, 2);
}

// The walk as first written: the rest copied for every element and searched
// from its start. Quadratic, but the plainest statement of the rule; the walk
// must give exactly what it gives.
QStringList PlainScan(const QString& content, const QString& element, int skip) {
    const QString closing = QStringLiteral("</") + element + u'>';
    QStringList values;
    qsizetype scanStart = 0;
    for (;;) {
        const QString rest = content.mid(std::max<qsizetype>(scanStart, 1) - 1);
        const qsizetype closingAt = rest.indexOf(closing);
        if (closingAt < 0) {
            return values;
        }
        values.append(PlainExtractTag(rest, element));
        scanStart += (closingAt + 1) + skip;
    }
}

TEST(ElementScan, GivesWhatTheCopyingWalkGivesOnTrickyContent) {
    const char* const cases[] = {
        "</city></city></city>",
        "<city><city><city>",
        "<city></city></city><city>",
        "</city><city>A</city>",
        "<city>A</city></city>B</city>",
        "<city>A<city>B</city>C</city>",
        "</city",
        "<city>A</city",
        "x</city>y</city>z<city>w",
        "ty></city>",
        "<city><</city>>/city>",
        "<</city>city>",
        "0123</city>",
        "<city>A</city><city>",
        "</city><city></city><city>",
    };
    for (const char* text : cases) {
        const QString content = QString::fromLatin1(text);
        for (int skip = 1; skip <= 10; ++skip) {
            EXPECT_EQ(Scan(content, QStringLiteral("city"), skip),
                      PlainScan(content, QStringLiteral("city"), skip))
                << text << " skip " << skip;
        }
    }
}

// Random runs of tag pieces: whole and broken tags of the element, of a
// longer and a shorter name, and text between.
TEST(ElementScan, GivesWhatTheCopyingWalkGivesOnRandomContent) {
    struct Walk {
        const char* element;
        int skip;
    };
    const Walk walks[] = {{"city", kCitySkip}, {"mission", kMissionSkip}, {"a", 1}, {"a", 3}};
    std::mt19937 random(2011);
    for (const Walk& walk : walks) {
        const QString e = QString::fromLatin1(walk.element);
        const QStringList pieces = {
            "<" + e + ">",
            "</" + e + ">",
            "</" + e + ">",
            "<",
            ">",
            "/",
            e,
            "</" + e,
            e + ">",
            "<" + e,
            "x",
            "\n",
            "<" + e + "s>",
            "</" + e + "s>",
            "<" + e.left(1) + ">",
            "</" + e.left(1) + ">",
        };
        std::uniform_int_distribution<int> length(0, 14);
        std::uniform_int_distribution<qsizetype> piece(0, pieces.size() - 1);
        for (int round = 0; round < 3000; ++round) {
            QString content;
            for (int n = length(random); n > 0; --n) {
                content += pieces[piece(random)];
            }
            ASSERT_EQ(Scan(content, e, walk.skip), PlainScan(content, e, walk.skip))
                << content.toStdString() << " skip " << walk.skip;
        }
    }
}

}  // namespace
}  // namespace kamora
